/*
 * Points an unset TZ at /etc/localtime and applies it with tzset.
 */
#include "rtl/LocalTime.h"

#include <cstdlib>
#include <ctime>

void PinLocalTimeZone()
{
    if (std::getenv("TZ"))
        return;
    setenv("TZ", ":/etc/localtime", 0);
    tzset();
}
