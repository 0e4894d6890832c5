#include "console.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace platform {

namespace {

// The bytes to the descriptor as they are: terminals take UTF-8.
class DescriptorOutput : public QIODevice
{
public:
    explicit DescriptorOutput(int descriptor)
        : m_descriptor(descriptor)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 size) override
    {
        qint64 done = 0;
        while (done < size) {
            const ssize_t written = ::write(m_descriptor, data + done, size_t(size - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return done > 0 ? done : -1;
            done += written;
        }
        return done;
    }

private:
    int m_descriptor;
};

} // namespace

std::unique_ptr<QIODevice> openOutput(qintptr handle)
{
    // A reader that went away (an installer that closed its end of the pipe) makes the write
    // fail, as on Windows, instead of ending the program after its change, or before it.
    static const bool pipeSignalIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    Q_UNUSED(pipeSignalIgnored);
    return std::make_unique<DescriptorOutput>(int(handle));
}

std::unique_ptr<QIODevice> openStandardOutput()
{
    return openOutput(STDOUT_FILENO);
}

std::unique_ptr<QIODevice> openStandardError()
{
    return openOutput(STDERR_FILENO);
}

} // namespace platform
