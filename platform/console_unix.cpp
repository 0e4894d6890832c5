/*
 * Both constructor and destructor do nothing here, so m_previousCodePage stays 0.
 */
#include "console.h"

namespace platform {

Utf8Console::Utf8Console() = default;

Utf8Console::~Utf8Console() = default;

} // namespace platform
