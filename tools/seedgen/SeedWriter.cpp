#include "SeedWriter.h"

#include "MoCatalog.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSaveFile>

#include <stdexcept>

namespace {

constexpr int PictureSize = 16;

[[noreturn]] void fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

QString sqlText(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(path + QStringLiteral(": cannot read: ") + file.errorString());
    return file.readAll();
}

// The entries of an iso-codes list ("4217": [...] or "3166-1": [...]).
QJsonArray isoEntries(const QString &path, const QString &key)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(readFile(path), &error);
    if (document.isNull())
        fail(path + QStringLiteral(": ") + error.errorString());
    const QJsonArray entries = document.object().value(key).toArray();
    if (entries.isEmpty())
        fail(path + QStringLiteral(": no \"") + key + QStringLiteral("\" list"));
    return entries;
}

// Writes the script only when it is complete, so a failed run leaves no
// half-written seed behind.
void writeScript(const QString &path, const QString &header, const QStringList &statements)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(path + QStringLiteral(": cannot write: ") + file.errorString());
    QString text = QStringLiteral("-- ") + header +
                   QStringLiteral("\n-- Generated at build time; do not edit.\n");
    for (const QString &statement : statements)
        text += statement + QLatin1Char('\n');
    file.write(text.toUtf8());
    if (!file.commit())
        fail(path + QStringLiteral(": cannot write: ") + file.errorString());
}

// Short names as the Russian classifier of countries writes them, where the
// translation catalogue has only the long official form or no translation.
QString countryNameOverride(const QString &code)
{
    static const QHash<QString, QString> names{
        {QStringLiteral("643"), QStringLiteral("Россия")},
        {QStringLiteral("826"), QStringLiteral("Соединенное Королевство")},
        {QStringLiteral("792"), QStringLiteral("Турция")},
        {QStringLiteral("840"), QStringLiteral("Соединенные Штаты")},
    };
    return names.value(code);
}

QImage blankPicture()
{
    QImage image(PictureSize, PictureSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

void writeCurrencies(const QString &isoJson, const QString &ruCatalogue, const QString &outPath)
{
    const MoCatalog russian = MoCatalog::load(ruCatalogue);
    QMap<QString, QString> rows; // ordered by numeric code
    const QJsonArray entries = isoEntries(isoJson, QStringLiteral("4217"));
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString num = entry.value(QStringLiteral("numeric")).toString();
        const QString chr = entry.value(QStringLiteral("alpha_3")).toString();
        const QString english = entry.value(QStringLiteral("name")).toString();
        if (num.isEmpty() || chr.isEmpty())
            continue;
        const QString name =
            russian.translate(english).isEmpty() ? english : russian.translate(english);
        rows.insert(num,
                    QStringLiteral("INSERT INTO Currency (Num, Chr, Name) VALUES (%1, %2, %3);")
                        .arg(sqlText(num), sqlText(chr), sqlText(name)));
    }
    // Account numbers carry the rouble as 810, the code of the rouble
    // before 1998; ISO 4217 lists only 643.
    rows.insert(QStringLiteral("810"),
                QStringLiteral("INSERT INTO Currency (Num, Chr, Name) VALUES ('810', 'RUR', %1);")
                    .arg(sqlText(QStringLiteral("Российский рубль"))));
    writeScript(outPath, QStringLiteral("Currencies: ISO 4217 with Russian names"), rows.values());
}

void writeCountries(const QString &isoJson, const QString &ruCatalogue, const QString &outPath)
{
    const MoCatalog russian = MoCatalog::load(ruCatalogue);
    QMap<QString, QString> rows;
    const QJsonArray entries = isoEntries(isoJson, QStringLiteral("3166-1"));
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString code = entry.value(QStringLiteral("numeric")).toString();
        const QString alpha3 = entry.value(QStringLiteral("alpha_3")).toString();
        if (code.isEmpty() || alpha3.isEmpty())
            continue;
        // The common name is the short one ("Bolivia" for "Bolivia,
        // Plurinational State of"); take the first that has a translation.
        QString name = countryNameOverride(code);
        for (const QString &key : {QStringLiteral("common_name"), QStringLiteral("name")}) {
            if (name.isEmpty())
                name = russian.translate(entry.value(key).toString());
        }
        if (name.isEmpty())
            name = entry.value(QStringLiteral("name")).toString();
        rows.insert(code,
                    QStringLiteral("INSERT INTO OK025 (ICode, Name, Alpha3) VALUES (%1, %2, %3);")
                        .arg(sqlText(code), sqlText(name), sqlText(alpha3)));
    }
    writeScript(outPath, QStringLiteral("Countries: ISO 3166-1 with Russian names"), rows.values());
}

void writeGallery(const QString &pictureList, const QString &iconFolder, const QString &outPath)
{
    const QStringList lines = QString::fromUtf8(readFile(pictureList)).split(QLatin1Char('\n'));
    QStringList statements;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString where = pictureList + QStringLiteral(":%1: ").arg(i + 1);
        if (equals <= 0)
            fail(where + QStringLiteral("expected NAME = picture"));
        const QString name = line.left(equals).trimmed().toUpper();
        const QString file = line.mid(equals + 1).trimmed();
        QImage image;
        if (file == QStringLiteral("-")) {
            image = blankPicture();
        } else {
            const QString path = iconFolder + QLatin1Char('/') + file;
            if (!image.load(path))
                fail(where + QStringLiteral("cannot read the picture ") + path);
            if (image.size() != QSize(PictureSize, PictureSize))
                image = image.scaled(PictureSize, PictureSize, Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
        }
        statements += QStringLiteral("INSERT INTO Gallery (Name, DATA) VALUES (%1, X'%2');")
                          .arg(sqlText(name), QString::fromLatin1(pngBytes(image).toHex()));
    }
    if (statements.isEmpty())
        fail(pictureList + QStringLiteral(": no pictures listed"));
    writeScript(outPath, QStringLiteral("Pictures of the program"), statements);
}
