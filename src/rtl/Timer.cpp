/*
 * Both functions read one steady clock; TickCount keeps the low 32 bits, wrapping after about 49.7
 * days.
 */
#include "rtl/Timer.h"

uint32_t TickCount()
{
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::chrono::microseconds MicroCount()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch());
}
