/*
 * Finds values in marker-delimited text by first-occurrence search, builds lines for it, and lists
 * the text files a path prefix selects. GetSection and GetKeyValue work on views and return
 * copies, so a section's body can be searched for a key; GetTagValue instead consumes its input. A
 * missing marker and an empty value both give an empty result, which ValueOrDefault can replace.
 * ListDictionaries turns the stored folder setting into the shared file list.
 */
#include "texts/SectionedText.h"

#include "platform/Profile.h"
#include "texts/TextTable.h"

#include <QDir>

#include <algorithm>
#include <mutex>

QString GetSection(QStringView text, QStringView name)
{
    const QString header = QStringLiteral("[") + name.toString() + QStringLiteral("]");
    const qsizetype at = text.indexOf(header);
    if (at < 0)
        return {};
    const qsizetype start = at + header.size();
    const qsizetype end = text.indexOf(QLatin1Char('['), start);
    const QStringView body = end < 0 ? text.sliced(start) : text.sliced(start, end - start);
    return body.trimmed().toString();
}

QString GetKeyValue(QStringView text, QStringView key)
{
    // Searching for an empty key would match at position 0 and return the first line as its value.
    if (key.isEmpty())
        return {};
    const qsizetype at = text.indexOf(key);
    if (at < 0)
        return {};
    QStringView value = text.sliced(at + key.size());
    const auto lineEnd = std::find_if(
        value.begin(), value.end(), [](QChar c) { return c == QLatin1Char('\r') || c == QLatin1Char('\n'); });
    value = value.first(lineEnd - value.begin());
    // Cutting before the trim also drops the TABs that FormatDictionaryLine puts ahead of the
    // comment.
    if (const qsizetype comment = value.indexOf(u"//:"); comment >= 0)
        value = value.first(comment);
    return value.trimmed().toString();
}

QString GetTagValue(QString& text, QStringView name)
{
    const QString tag = QStringLiteral("<") + name.toString() + QStringLiteral(">");
    const qsizetype at = text.indexOf(tag);
    if (at < 0)
        return {};
    const qsizetype start = at + tag.size();
    const qsizetype next = text.indexOf(QLatin1Char('<'), start);
    QString value;
    if (next < 0) {
        value = text.sliced(start).trimmed();
        text.clear();
    } else {
        value = text.sliced(start, next - start).trimmed();
        // The '<' stays in the text so that the next call can match that tag. With name "a",
        // "<a>1<b>2<a>3" gives "1" and leaves "<b>2<a>3"; the next call skips b, gives "3" and
        // empties the text.
        text = text.sliced(next);
    }
    return value;
}

QString ValueOrDefault(const QString& value, const QString& fallback)
{
    return value.isEmpty() ? fallback : value;
}

QString FormatDictionaryLine(QStringView key, QStringView value, QStringView comment, int tabsBefore,
                             int tabsBetween)
{
    QString line;
    line.reserve(key.size() + value.size() + comment.size() + 12);
    line.append(QString(std::max(tabsBefore, 0), QLatin1Char('\t')));
    line.append(key);
    line.append(QString(std::max(tabsBetween, 0), QLatin1Char('\t')));
    line.append(value);
    if (!comment.isEmpty()) {
        line.append(u"\t\t//: ");
        line.append(comment);
    }
    line.append(u"\r\n");
    return line;
}

QStringList ListDictionaryFiles(const QString& folderPrefix)
{
    // The prefix is a folder text followed directly by the pattern, so its
    // last part (after the last separator) is the start of the file names.
    const qsizetype cut =
        std::max(folderPrefix.lastIndexOf(QLatin1Char('/')), folderPrefix.lastIndexOf(QLatin1Char('\\')));
    // Keeping the separator leaves a root such as "/" intact. "data/de" splits into folder "data/"
    // and pattern "de*.txt".
    const QString folder = cut < 0 ? QStringLiteral(".") : folderPrefix.first(cut + 1);
    const QString namePrefix = cut < 0 ? folderPrefix : folderPrefix.sliced(cut + 1);
    QDir dir(folder);
    if (!dir.exists())
        return {};
    const QStringList found =
        dir.entryList({namePrefix + QStringLiteral("*.txt")},
                      QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    return found;
}

QStringList ListDictionaries()
{
    const QString folder =
        platform::Profile::getString(QStringLiteral("Settings"), QStringLiteral("Dictionary"));
    const QStringList files = ListDictionaryFiles(folder);
    AppTexts& texts = appTexts();
    // Taken after the directory scan, so threads reading texts don't wait for the disk.
    std::lock_guard g(texts.lock);
    texts.DictionaryFiles = files;
    return files;
}
