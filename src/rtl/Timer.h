#pragma once
// The steady clock, read two ways.
//
// TickCount is a millisecond tick count: the figures the tests print and the status bar shows are
// computed from it. Durations are unsigned differences, so they stay right across a wrap.
//
// MicroCount is the same steady clock in microseconds. It is read beside TickCount at each end of a span
// that a run records, so that a record keeps the real length of a span shorter than a millisecond (which
// the tick count gives as 0 or 1). Its differences are durations of their own type: a count of
// milliseconds cannot be handed over as one by mistake.
#include <chrono>
#include <cstdint>

uint32_t TickCount();

std::chrono::microseconds MicroCount();
