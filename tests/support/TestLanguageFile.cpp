#include "TestLanguageFile.h"

#include "base/LanguageTexts.h"
#include "base/TextFormat.h"
#include "app/TextSlots.h"

#include <QFile>

#include <memory>

namespace {

// A private table, so that loading it never disturbs the process-wide one a test may have set up.
const LanguageTexts& shippedEnglish()
{
    static const std::unique_ptr<LanguageTexts> texts = [] {
        auto loaded = std::make_unique<LanguageTexts>();
        // A file that does not load leaves the table empty: the tests that use it fail on their texts.
        (void)loaded->LoadLanguageFile(shippedResDir() + QStringLiteral("/english.lang"));
        return loaded;
    }();
    return *texts;
}

}  // namespace

QString shippedResDir()
{
    return QStringLiteral(TAVROLIN_SOURCE_DIR) + QStringLiteral("/res");
}

QString testLanguageText(int slot)
{
    const QString english = shippedEnglish().text(slot);
    QString text = QStringLiteral("#%1").arg(slot);
    for (const QString& conversion : formatConversions(english))
        text += QStringLiteral(" %") + conversion;
    for (qsizetype n = english.count(QStringLiteral("NUM")); n > 0; --n)
        text += QStringLiteral(" NUM");
    return text;
}

bool writeTestLanguageFile(const QString& path)
{
    QByteArray content = "// numbered test texts\n";
    for (int slot : usedTextSlots())
        content += QStringLiteral("%1=%2\n").arg(slot, 4, 10, QLatin1Char('0')).arg(testLanguageText(slot)).toUtf8();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}
