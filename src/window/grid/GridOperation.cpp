/*
 * Turns the outcome of a dataset operation into a bool; the abort clause stands ahead of the
 * general one, so an abort returns false without a report.
 */
#include "window/grid/GridOperation.h"

bool RunGridOperation(const TGridErrorHandler& onError, const std::function<void()>& operation)
{
    auto report = [&](const Exception& e) {
        if (onError)
            onError(e);
        else
            qWarning("%s", qPrintable(e.Message));
    };
    try {
        operation();
        return true;
    } catch (const EAbort&) {
        return false;
    } catch (const Exception& e) {
        report(e);
    } catch (const std::exception& e) {
        report(Exception(QString::fromLocal8Bit(e.what())));
    }
    return false;
}
