#include "FontAliases.h"

#include "RegularFile.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHash>
#include <QSet>
#include <QXmlStreamReader>
#include <fontconfig/fontconfig.h>

namespace {

// fontconfig follows <include> by itself and reads whatever it finds, a FIFO or /dev/zero included, until
// the end that never comes. So the file and everything it includes is checked first, with the rule for
// every file the program reads: regular files, within a small limit.
class IncludeCheck {
public:
    // Empty when the configuration file and all it includes may be loaded; otherwise the reason.
    QString problemWith(const QString& configFile) {
        checkFile(configFile, 0);
        return problem;
    }

private:
    static constexpr int deepest = 16; // include levels
    static constexpr int mostFiles = 1000;

    bool fail(const QString& reason) {
        problem = reason;
        return false;
    }

    // The places an <include> may name. fontconfig looks a relative name up in its own configuration
    // folders (FONTCONFIG_PATH, /etc/fonts); some versions look beside the including file. Both are checked.
    static QStringList resolve(const QString& name, const QString& prefix, const QString& folder) {
        if (prefix == u"xdg") {
            QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
            if (config.isEmpty())
                config = QDir::homePath() + QStringLiteral("/.config");
            return {config + u'/' + name};
        }
        QStringList places;
        if (!name.startsWith(u'~'))
            places << QDir(folder).absoluteFilePath(name); // the name itself when it is absolute
        const QByteArray encoded = QFile::encodeName(name);
        if (FcChar8* found =
                FcConfigGetFilename(nullptr, reinterpret_cast<const FcChar8*>(encoded.constData()))) {
            places << QFile::decodeName(reinterpret_cast<const char*>(found));
            FcStrFree(found);
        }
        places.removeDuplicates();
        return places;
    }

    // fontconfig's reading of a boolean attribute.
    static bool isTrue(const QString& value) {
        const QString v = value.trimmed().toLower();
        return v.startsWith(u't') || v.startsWith(u'y') || v.startsWith(u'1') || v == u"on";
    }

    bool checkInclude(const QStringList& places, const QString& name, bool ignoreMissing, int depth) {
        bool found = false;
        for (const QString& place : places) {
            if (QFileInfo::exists(place)) {
                found = true;
                if (!checkTarget(place, depth))
                    return false;
            }
        }
        return found || ignoreMissing ||
               fail(QStringLiteral("the included \"%1\" does not exist").arg(QDir::toNativeSeparators(name)));
    }

    bool checkTarget(const QString& path, int depth) {
        const QFileInfo info(path);
        if (!info.isDir())
            return checkFile(path, depth);
        if (!enter(info, depth))
            return problem.isEmpty();
        // fontconfig reads the *.conf entries of an included folder.
        const QFileInfoList entries = QDir(path).entryInfoList(
            {QStringLiteral("*.conf")}, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo& entry : entries) {
            if (!checkTarget(entry.filePath(), depth + 1))
                return false;
        }
        leave(info);
        return true;
    }

    bool checkFile(const QString& path, int depth) {
        QByteArray bytes;
        try {
            bytes = readRegularFile(path, ConfigFileLimit);
        } catch (const FileReadError& error) {
            return fail(QString::fromUtf8(error.what()));
        }
        if (!enter(QFileInfo(path), depth))
            return problem.isEmpty();
        const QString folder = QFileInfo(path).absolutePath();
        QXmlStreamReader xml(bytes);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != u"include")
                continue;
            const QXmlStreamAttributes attributes = xml.attributes();
            const bool ignoreMissing = isTrue(attributes.value(QLatin1String("ignore_missing")).toString());
            const QString prefix = attributes.value(QLatin1String("prefix")).toString();
            const QString name = xml.readElementText().trimmed();
            if (!name.isEmpty() &&
                !checkInclude(resolve(name, prefix, folder), name, ignoreMissing, depth + 1))
                return false;
        }
        if (xml.hasError())
            return fail(QStringLiteral("\"%1\", line %2: %3")
                            .arg(QDir::toNativeSeparators(path))
                            .arg(xml.lineNumber())
                            .arg(xml.errorString()));
        leave(QFileInfo(path));
        return true;
    }

    // False when the file or folder needs no check (it was checked before) or must not be read: it includes
    // itself, or the includes go too far; then `problem` says why.
    bool enter(const QFileInfo& info, int depth) {
        if (depth > deepest)
            return fail(QStringLiteral("includes nest deeper than %1 levels").arg(deepest));
        if (seen.size() >= mostFiles)
            return fail(QStringLiteral("more than %1 files are included").arg(mostFiles));
        const QString key = info.canonicalFilePath();
        if (open.contains(key))
            return fail(QStringLiteral("\"%1\" includes itself").arg(QDir::toNativeSeparators(key)));
        if (seen.contains(key))
            return false;
        seen.insert(key);
        open.insert(key);
        return true;
    }

    void leave(const QFileInfo& info) { open.remove(info.canonicalFilePath()); }

    QSet<QString> seen; // canonical paths checked or being checked
    QSet<QString> open; // the chain of includes being checked
    QString problem;
};

} // namespace

bool installFontAliases(const QString& configFile) {
    const QString problem = IncludeCheck().problemWith(configFile);
    if (!problem.isEmpty()) {
        qWarning("The font aliases are not loaded: %s", qUtf8Printable(problem));
        return false;
    }
    FcConfig* config = FcConfigGetCurrent();
    if (!config)
        return false;
    const QByteArray path = QFile::encodeName(configFile);
    return FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(path.constData()), FcTrue) == FcTrue;
}

QString installedFamily(const QString& family) {
    static QHash<QString, QString> known; // asked before, and the answer
    if (const auto found = known.constFind(family); found != known.cend())
        return *found;
    // QFontDatabase::hasFamily() answers yes for an alias too.
    static const QStringList installedFamilies = QFontDatabase::families();
    QString installed = family;
    if (!family.isEmpty() && !installedFamilies.contains(family, Qt::CaseInsensitive)) {
        // The families of a pattern once the configuration has been applied to it, in the
        // order fontconfig matches them: an alias's preferred families come before the name.
        FcPattern* pattern = FcPatternCreate();
        const QByteArray name = family.toUtf8();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.constData()));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcChar8* first = nullptr;
        if (FcPatternGetString(pattern, FC_FAMILY, 0, &first) == FcResultMatch) {
            const QString aliased = QString::fromUtf8(reinterpret_cast<const char*>(first));
            if (installedFamilies.contains(aliased, Qt::CaseInsensitive))
                installed = aliased;
        }
        FcPatternDestroy(pattern);
    }
    known.insert(family, installed);
    return installed;
}
