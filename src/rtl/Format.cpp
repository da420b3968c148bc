/*
 * FormatFloat takes digits and grouping from the pattern and leaves the separators to the default
 * locale. The long time format is one shared text behind a mutex; DateTimeToStr gets it through
 * LongTimeFormat as a copy, so no lock is held while it formats.
 */
#include "rtl/Format.h"

#include <QLocale>
#include <cmath>
#include <mutex>

namespace {

std::mutex& formatLock()
{
    static std::mutex m;
    return m;
}

// Callers hold formatLock while they use the reference.
QString& longTimeFormat()
{
    static QString format = QStringLiteral("hh:mm:ss");
    return format;
}

} // namespace

QString FormatFloat(const QString& pattern, double value)
{
    const int point = int(pattern.indexOf(u'.'));
    // "#,#0.000" gives 3 decimals and grouping, so 1234.5678 is rounded to 1234.568; a '#' after
    // the point adds no digit.
    const int decimals = point < 0 ? 0 : int(pattern.mid(point + 1).count(u'0'));
    const bool thousands = pattern.left(point < 0 ? pattern.size() : point).contains(u',');
    const double scale = std::pow(10.0, decimals);
    // Round half away from zero at the last shown digit (the small nudge keeps 0.0005 from falling to 0.000).
    const double rounded = std::round(value * scale * (1.0 + 1e-12)) / scale;
    QLocale locale;
    if (!thousands)
        locale.setNumberOptions(QLocale::OmitGroupSeparator);
    else
        locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(rounded, 'f', decimals);
}

QString LongTimeFormat()
{
    std::lock_guard<std::mutex> guard(formatLock());
    return longTimeFormat();
}

void SetLongTimeFormat(const QString& format)
{
    std::lock_guard<std::mutex> guard(formatLock());
    longTimeFormat() = format;
}

QString DateTimeToStr(const QDateTime& dt)
{
    const QLocale locale;
    return locale.toString(dt.date(), QLocale::ShortFormat) + u' ' + dt.time().toString(LongTimeFormat());
}
