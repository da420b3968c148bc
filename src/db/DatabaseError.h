#pragma once
#include "rtl/Exceptions.h"

// Every engine error surfaces as this one type, carrying the engine's own message.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};
