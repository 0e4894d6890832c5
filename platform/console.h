#ifndef PLATFORM_CONSOLE_H
#define PLATFORM_CONSOLE_H

namespace platform {

// While it lives, a Windows console shows the UTF-8 that the console program writes (names with
// umlauts, say) as text rather than as the bytes of the console's own code page; the console's
// code page is put back afterwards. Nothing to do elsewhere, where terminals take UTF-8.
class Utf8Console
{
public:
    Utf8Console();
    ~Utf8Console();
    Utf8Console(const Utf8Console &) = delete;
    Utf8Console &operator=(const Utf8Console &) = delete;

private:
    unsigned m_previousCodePage = 0;
};

} // namespace platform

#endif // PLATFORM_CONSOLE_H
