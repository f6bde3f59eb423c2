#pragma once
// Text the server prints for the lab's staff: whatever a customer put into it, control
// characters (ESC, BEL, a carriage return, the invisible direction marks) are shown escaped,
// so they cannot steer the terminal or disguise a line.

#include <QString>

inline QString PrintableText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const auto category = ch.category();
        if (ch == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (category == QChar::Other_Control && ch.unicode() <= 0xFF)
            out += QStringLiteral("\\x%1").arg(ch.unicode(), 2, 16, QLatin1Char('0'));
        else if (category == QChar::Other_Control || category == QChar::Other_Format
                 || category == QChar::Other_Surrogate || category == QChar::Separator_Line
                 || category == QChar::Separator_Paragraph)
            out += QStringLiteral("\\u%1").arg(ch.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    return out;
}
