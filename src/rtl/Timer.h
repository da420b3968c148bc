#pragma once
// A steady millisecond tick count. Durations are unsigned differences, so they stay right across a wrap.
#include <cstdint>

uint32_t TickCount();
