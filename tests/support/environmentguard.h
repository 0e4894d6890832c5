#ifndef ENVIRONMENTGUARD_H
#define ENVIRONMENTGUARD_H

#include <QByteArray>
#include <QtGlobal>

#include <initializer_list>
#include <vector>

// Sets environment variables for one test and puts the old ones back, set or not, afterwards.
class EnvironmentGuard
{
public:
    EnvironmentGuard(std::initializer_list<const char *> names)
    {
        for (const char *name : names)
            m_saved.push_back({ name, qEnvironmentVariableIsSet(name), qgetenv(name) });
    }
    ~EnvironmentGuard()
    {
        for (const Saved &saved : m_saved) {
            if (saved.wasSet)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }
    EnvironmentGuard(const EnvironmentGuard &) = delete;
    EnvironmentGuard &operator=(const EnvironmentGuard &) = delete;

    // "<unset>" removes the variable; anything else, even empty, sets it.
    static void set(const char *name, const QByteArray &value)
    {
        if (value == "<unset>")
            qunsetenv(name);
        else
            qputenv(name, value);
    }

private:
    struct Saved
    {
        const char *name;
        bool wasSet;
        QByteArray value;
    };
    std::vector<Saved> m_saved;
};

#endif // ENVIRONMENTGUARD_H
