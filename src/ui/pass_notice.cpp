#include "ui/pass_notice.h"

#include <QStringList>

namespace ui {
namespace {

// "<count> <heading>:" then one line per file, "<path>: <reason>".
void AddPart(QStringList& text, const std::vector<backup::FileNotice>& files, const QString& one,
             const QString& several) {
    if (files.empty()) return;
    const auto count = static_cast<qsizetype>(files.size());
    text << (count == 1 ? one : several.arg(count));
    for (qsizetype at = 0; at < count && at < kMostFilesNamed; ++at) {
        const backup::FileNotice& file = files[static_cast<std::size_t>(at)];
        text << QString::fromStdString(file.path) + QStringLiteral(": ") +
                    QString::fromStdString(file.reason);
    }
    if (count > kMostFilesNamed) {
        text << QStringLiteral("... y %1 más.").arg(count - kMostFilesNamed);
    }
    text << QString();
}

}  // namespace

QString PassNoticeText(const backup::PassResult& result) {
    QStringList text;
    if (!result.unfinished.empty()) {
        text << QStringLiteral("La copia no examinó todos los archivos:");
        for (const std::string& reason : result.unfinished) text << QString::fromStdString(reason);
        text << QString();
    }
    AddPart(text, result.not_stored,
            QStringLiteral("1 archivo no se guardó; la próxima copia lo intentará de nuevo:"),
            QStringLiteral("%1 archivos no se guardaron; la próxima copia los intentará de "
                           "nuevo:"));
    AddPart(text, result.not_durable,
            QStringLiteral("1 archivo se guardó sin que el disco confirmara que está escrito:"),
            QStringLiteral("%1 archivos se guardaron sin que el disco confirmara que están "
                           "escritos:"));
    return text.join(u'\n').trimmed();
}

}  // namespace ui
