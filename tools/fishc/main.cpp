// fishc: compiles print templates from their readable source form (JSON) to the
// binary form kept in Fishes and ".fsh" files, and back.
#include "print/FishFormat.h"
#include "print/FishRender.h"
#include "print/FishSource.h"

#include "data/ProgramConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

// A single stderr stream for usage and failure lines.
QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

// Returns 2 for a usage error, to keep it apart from the 1 that fail returns.
int usage()
{
    err() << "usage: fishc compile SRC.json OUT.fsh\n"
             "       fishc decompile IN.fsh [-o OUT.json]\n"
             "       fishc render "
          << FishRenderUsage() << '\n';
    return 2;
}

int fail(const QString &message)
{
    err() << "fishc: " << message << '\n';
    return 1;
}

// Read and write errors are thrown as std::runtime_error naming the path; main reports them
// through fail with status 1.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error((path + QStringLiteral(": ") + file.errorString()).toStdString());
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &data)
{
    QFile file(path);
    // A short write fails in the same way as an open that fails.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        throw std::runtime_error((path + QStringLiteral(": ") + file.errorString()).toStdString());
}

int compile(const QString &sourcePath, const QString &outPath)
{
    const QByteArray text = readFile(sourcePath);
    try {
        // The source file's absolute folder is handed to FishTemplateFromSource along with the
        // parsed source.
        const FishTemplate fish = FishTemplateFromSource(ParseFishSource(text),
                                                         QFileInfo(sourcePath).absoluteDir());
        writeFile(outPath, WriteFishTemplate(fish));
    } catch (const FishSourceError &e) {
        return fail(sourcePath + QStringLiteral(": ") + e.message());
    }
    return 0;
}

// Without an output file the pictures are embedded as base64; with one they are
// written next to it as OUT.pictureN.bmp and named in the source.
int decompile(const QString &inPath, const QString &outPath)
{
    const QByteArray data = readFile(inPath);
    std::optional<FishTemplate> fish;
    try {
        // A malformed file throws FishFormatError, while a file without the signature returns an
        // empty optional; each case gets its own message.
        fish = ReadFishTemplate(data);
    } catch (const FishFormatError &e) {
        return fail(inPath + QStringLiteral(": ") + e.message());
    }
    if (!fish)
        return fail(inPath + QStringLiteral(": not a print template (no \"QRVT\" signature)"));
    FishPictureSink sink;
    if (!outPath.isEmpty()) {
        const QFileInfo info(outPath);
        // Each picture is written beside the output file, and the bare name returned is what the
        // source records. For an output of /t/list.json, picture 2 is written as
        // /t/list.picture2.bmp and named list.picture2.bmp.
        sink = [info](int number, const QByteArray &bmp) {
            const QString name =
                info.completeBaseName() + QStringLiteral(".picture%1.bmp").arg(number);
            writeFile(info.absoluteDir().filePath(name), bmp);
            return name;
        };
    }
    const QByteArray text = FishSourceText(FishTemplateToSource(*fish, sink));
    if (outPath.isEmpty()) {
        // The text stream is flushed before raw bytes go to stdout, so text still in its buffer
        // cannot land after the source.
        out().flush();
        fwrite(text.constData(), 1, size_t(text.size()), stdout);
    } else {
        writeFile(outPath, text);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    PrepareHeadlessGui();
    QGuiApplication app(argc, argv);
    QStringList args = QGuiApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString command = args.takeFirst();
    try {
        // Each command matches only with its exact argument count; anything unmatched falls
        // through to usage and status 2.
        if (command == u"compile" && args.size() == 2)
            return compile(args[0], args[1]);
        if (command == u"decompile" && args.size() == 1)
            return decompile(args[0], QString());
        if (command == u"decompile" && args.size() == 3 && args[1] == u"-o")
            return decompile(args[0], args[2]);
        // render takes the remaining arguments as they are and reports through the same two
        // streams.
        if (command == u"render")
            return RunFishRender(args, out(), err());
    } catch (const AppError &e) {
        return fail(e.message());
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return usage();
}
