/*
 * Rethrows the exception being handled to sort it by type; Exception comes before std::exception,
 * its base, which would otherwise catch it first.
 */
#include "rtl/Exceptions.h"

#include <new>

void ReportCurrentException(const std::function<void(const Exception&)>& report)
{
    try {
        // With no exception being handled, this ends the program through std::terminate.
        throw;
    } catch (const Exception& e) {
        report(e);
    } catch (const std::bad_alloc&) {
        report(Exception(QStringLiteral("Out of memory.")));
    } catch (const std::exception& e) {
        report(Exception(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        report(Exception(QStringLiteral("Unknown error.")));
    }
}
