#include "backgroundfilecheck.h"

#include "system.h"

#include <QMetaObject>

BackgroundFileCheck::BackgroundFileCheck(const platform::System &system, QObject *parent)
    : FileCheck(parent)
    , m_system(system)
{
    m_pool.setMaxThreadCount(1);
}

BackgroundFileCheck::~BackgroundFileCheck()
{
    // A window closed while a long list of files is looked up ends at once.
    m_stopping = true;
    m_pool.clear();
    m_pool.waitForDone();
}

FileCheck::State BackgroundFileCheck::fileState(const QString &path)
{
    const auto answer = m_answers.constFind(path);
    if (answer != m_answers.cend())
        return *answer;
    // What lookUpFiles would answer without a look at the disk needs no thread.
    if (!isDrivePath(path)) {
        m_answers.insert(path, State::NotKnown);
        return State::NotKnown;
    }
    lookUpLater(path);
    return State::NotKnown;
}

void BackgroundFileCheck::refresh()
{
    // A path stored as NotKnown, such as a network path, is not asked again. lookUpLater() leaves
    // m_answers alone, so the iterator stays valid.
    for (auto answer = m_answers.cbegin(); answer != m_answers.cend(); ++answer) {
        if (answer.value() != State::NotKnown)
            lookUpLater(answer.key());
    }
}

void BackgroundFileCheck::lookUpLater(const QString &path)
{
    if (m_asked.contains(path))
        return;
    m_asked.insert(path);
    // The rows painted together are looked up together.
    if (m_toLookUp.isEmpty())
        QMetaObject::invokeMethod(this, &BackgroundFileCheck::startLookUps, Qt::QueuedConnection);
    m_toLookUp << path;
}

void BackgroundFileCheck::startLookUps()
{
    const QStringList paths = std::exchange(m_toLookUp, {});
    if (paths.isEmpty())
        return;
    const platform::System &system = m_system;
    m_pool.start([this, &system, paths] {
        // In one go, so that the folders the paths share are read once.
        const QList<State> states = lookUpFiles(system, paths, &m_stopping);
        if (m_stopping)
            return;
        Answers answers;
        answers.reserve(paths.size());
        for (qsizetype i = 0; i < paths.size(); ++i)
            answers.append({ paths.at(i), states.at(i) });
        // Delivered on the window's thread; dropped when the check is gone by then.
        QMetaObject::invokeMethod(
            this, [this, answers] { receive(answers); }, Qt::QueuedConnection);
    });
}

void BackgroundFileCheck::receive(const Answers &answers)
{
    QStringList changed;
    for (const auto &[path, state] : answers) {
        m_asked.remove(path);
        const auto known = m_answers.find(path);
        // A first answer of NotKnown is not reported, because fileState() has already returned
        // just that; a first Present or Missing is.
        if (known == m_answers.end()) {
            m_answers.insert(path, state);
            if (state != State::NotKnown)
                changed << path;
        } else if (*known != state) {
            *known = state;
            changed << path;
        }
    }
    if (!changed.isEmpty())
        emit answered(changed);
}
