/*
 * Maps customer and salesperson codes to folder names under the session's files directory, creates
 * those folders when asked, and does the small file operations a file browser needs: checking a
 * new name, creating an empty file, and copying or moving a file. A code that is safe on common
 * file systems is used unchanged. Any other code becomes a sanitised stem plus "~" and the first
 * ten hex digits of its SHA-256, which keeps apart codes that sanitise alike. The ensure methods
 * build each level below the root one at a time. The pointAt methods ensure a folder, store its
 * cleaned path in m_last and emit folderRequested with it.
 */
#include "FileArea.h"

#include "session/AppPaths.h"
#include "session/Session.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Characters no file system accepts, and those a shared Windows drive refuses.
bool isForbiddenChar(QChar c)
{
    const ushort u = c.unicode();
    // Control characters, including tab and newline, count as forbidden, as does DEL.
    if (u < 0x20 || u == 0x7f)
        return true;
    return QStringView(u"/\\:*?\"<>|").contains(c);
}

bool isReservedDeviceName(const QString &name)
{
    // Windows treats "CON", "con.txt" and "CON .x" alike: the part before the first dot counts.
    QString base = name.section(QLatin1Char('.'), 0, 0);
    while (base.endsWith(QLatin1Char(' ')))
        base.chop(1);
    base = base.toUpper();
    static const QStringList fixed = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                      QStringLiteral("NUL"), QStringLiteral("CONIN$"), QStringLiteral("CONOUT$")};
    if (fixed.contains(base))
        return true;
    // Besides COM1 and LPT9, the superscript digits one to three also form device names, so "com²"
    // matches after upper-casing.
    static const QRegularExpression port(QStringLiteral("^(COM|LPT)[0-9\u00b9\u00b2\u00b3]$"));
    return port.match(base).hasMatch();
}

const QRegularExpression &mappedPattern()
{
    // The shape of a mapped name: "~" followed by exactly ten lowercase hex digits at the end.
    static const QRegularExpression re(QStringLiteral("~[0-9a-f]{10}$"));
    return re;
}

// The limit counts UTF-8 bytes, not characters, so a code of 100 three-byte characters is already
// over it.
constexpr int maxNameBytes = 200; // well inside the 255-byte limit of common file systems

bool needsMapping(const QString &code)
{
    if (code == QLatin1String(".") || code == QLatin1String(".."))
        return true;
    if (code.startsWith(QLatin1Char('.')))
        return true; // hidden on Unix
    if (code.endsWith(QLatin1Char('.')) || code.endsWith(QLatin1Char(' ')))
        return true; // Windows drops them, so "a." and "a" would meet
    for (QChar c : code) {
        if (isForbiddenChar(c))
            return true;
    }
    // A lone surrogate does not survive the UTF-8 round trip, so the comparison fails and the code
    // is mapped.
    if (QString::fromUtf8(code.toUtf8()) != code)
        return true; // broken surrogates would be lost on the way to the file system
    if (code.toUtf8().size() > maxNameBytes)
        return true;
    if (isReservedDeviceName(code))
        return true;
    // The program's own folders beside the customers' (a shared Windows folder ignores case).
    for (const QString &own : FileArea::ownFolderNames())
        if (code.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    // A raw code that already looks like a mapped name is mapped too, so it can never land on the
    // folder of another code's mapping.
    return mappedPattern().match(code).hasMatch();
}

QString sanitisedStem(const QString &code)
{
    QString stem;
    // Lost surrogates come back as replacement characters, which the loop below also turns into
    // underscores.
    const QString clean = QString::fromUtf8(code.toUtf8());
    for (QChar c : clean)
        stem += (isForbiddenChar(c) || c == QChar::ReplacementCharacter) ? QLatin1Char('_') : c;
    for (int i = 0; i < stem.size() && stem.at(i) == QLatin1Char('.'); ++i)
        stem[i] = QLatin1Char('_');
    for (int i = stem.size() - 1; i >= 0 && (stem.at(i) == QLatin1Char('.') || stem.at(i) == QLatin1Char(' ')); --i)
        stem[i] = QLatin1Char('_');
    // Half the byte limit leaves room for the 11-byte "~hash" suffix. For example, "a:b." becomes
    // "a_b_", and its folder is "a_b_~" plus ten hex digits.
    while (stem.toUtf8().size() > maxNameBytes / 2)
        stem.chop(1);
    // A prefixed "_CON" is no longer a device name, because the whole part before the first dot
    // now differs.
    if (stem.isEmpty() || isReservedDeviceName(stem))
        stem.prepend(QLatin1Char('_'));
    return stem;
}

QString cleanFolder(const QString &path)
{
    // cleanPath already drops a trailing slash except on "/", so a cleaned path ends with "/" only
    // when it is the file system root.
    QString p = QDir::cleanPath(QDir(path).absolutePath());
    if (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

// Creates each missing level below the existing root, one at a time.
QString ensureChain(const QStringList &levels)
{
    // Returns an empty string as soon as any level fails, so callers can tell failure from a path.
    if (!FileArea::ensureRoot())
        return {};
    QString path = FileArea::root();
    for (const QString &level : levels) {
        path += QLatin1Char('/') + level;
        if (!AppPaths::createOneLevel(path))
            return {};
    }
    return path;
}

} // namespace

FileArea &FileArea::instance()
{
    static FileArea area;
    return area;
}

QString FileArea::root() { return cleanFolder(Session::filesDir()); }

QString FileArea::folderName(const QString &code)
{
    if (code.isEmpty())
        return {};
    if (!needsMapping(code))
        return code;
    // Hashing the raw code rather than the stem keeps "a:b" and "a*b", which share the stem "a_b",
    // in different folders.
    const QByteArray hash = QCryptographicHash::hash(code.toUtf8(), QCryptographicHash::Sha256).toHex();
    return sanitisedStem(code) + QLatin1Char('~') + QString::fromLatin1(hash.left(10));
}

QString FileArea::customerFolder(const QString &custId)
{
    const QString name = folderName(custId);
    // An empty code yields an empty path, never the root itself.
    return name.isEmpty() ? QString() : root() + QLatin1Char('/') + name;
}

// needsMapping maps a code equal to one of these names in any case, so a customer's folder never
// coincides with them.
QStringList FileArea::ownFolderNames() { return {QStringLiteral("Plans"), QStringLiteral("Operaters")}; }

QString FileArea::operatersFolder() { return root() + QStringLiteral("/Operaters"); }

QString FileArea::salespersonFolder(const QString &operaterId)
{
    const QString name = folderName(operaterId);
    return name.isEmpty() ? QString() : operatersFolder() + QLatin1Char('/') + name;
}

QString FileArea::plansFolder() { return root() + QStringLiteral("/Plans"); }

bool FileArea::ensureRoot()
{
    // An empty files directory means there is no file area: the call returns false and creates
    // nothing.
    return !Session::filesDir().isEmpty() && AppPaths::createOneLevel(root());
}

QString FileArea::ensureCustomerFolder(const QString &custId)
{
    const QString name = folderName(custId);
    return name.isEmpty() ? QString() : ensureChain({name});
}

int FileArea::ensureCustomerFolders(const QStringList &custIds)
{
    if (!ensureRoot())
        return 0;
    // The root is known to exist: a folder that cannot be made exists already, or is a file.
    const QDir root(FileArea::root());
    // Counts the folders present after the call, whether newly made or already there. A name held
    // by a plain file is not counted.
    int made = 0;
    for (const QString &custId : custIds) {
        const QString name = folderName(custId);
        if (!name.isEmpty() && (root.mkdir(name) || QFileInfo(root.filePath(name)).isDir()))
            ++made;
    }
    return made;
}

QString FileArea::ensureSalespersonFolder(const QString &operaterId)
{
    const QString name = folderName(operaterId);
    return name.isEmpty() ? QString() : ensureChain({QStringLiteral("Operaters"), name});
}

QString FileArea::ensureOperatersFolder() { return ensureChain({QStringLiteral("Operaters")}); }
QString FileArea::ensurePlansFolder() { return ensureChain({QStringLiteral("Plans")}); }

bool FileArea::isWithin(const QString &path, const QString &folder)
{
    // The test works on strings after cleaning and does not resolve symbolic links.
    const QString p = cleanFolder(path);
    const QString f = cleanFolder(folder);
    if (p == f)
        return true;
    // The added slash keeps "/a/bc" from counting as inside "/a/b".
    return p.startsWith(f.endsWith(QLatin1Char('/')) ? f : f + QLatin1Char('/'));
}

QString FileArea::extension(FileType type)
{
    switch (type) {
    case FileType::Text: return QStringLiteral(".txt");
    case FileType::Word: return QStringLiteral(".doc");
    case FileType::Excel: return QStringLiteral(".xls");
    }
    return {};
}

// This check is looser than needsMapping: only empty names, dot names, control characters and
// slashes are refused.
FileArea::NameCheck FileArea::checkNewName(const QString &name)
{
    if (name.isEmpty())
        return NameCheck::Empty;
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return NameCheck::Invalid;
    for (QChar c : name) {
        const ushort u = c.unicode();
        if (u < 0x20 || u == 0x7f || c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return NameCheck::Invalid;
    }
    return NameCheck::Ok;
}

FileArea::CreateResult FileArea::createEmptyFile(const QString &path, QString *error)
{
    const QFileInfo info(path);
    // A dangling symbolic link does not exist but is still a symbolic link, so it counts as taken.
    if (info.exists() || info.isSymLink())
        return CreateResult::Exists;
    QFile file(path);
    // NewOnly fails instead of truncating a file that appeared in the meantime.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        // When opening fails because a file appeared after the check above, the result is Exists,
        // not Failed.
        if (QFileInfo::exists(path))
            return CreateResult::Exists;
        if (error)
            *error = file.errorString();
        return CreateResult::Failed;
    }
    file.close();
    return CreateResult::Created;
}

FileArea::PasteResult FileArea::paste(const QString &source, const QString &targetFolder, bool cut,
                                      QString *error, QString *target)
{
    // The target keeps the source's file name, so pasting into the source's own folder gives the
    // source path and reports TargetExists.
    const QString to = cleanFolder(targetFolder) + QLatin1Char('/') + QFileInfo(source).fileName();
    if (target)
        *target = to;
    const QFileInfo toInfo(to);
    if (toInfo.exists() || toInfo.isSymLink())
        return PasteResult::TargetExists; // also the source's own folder
    QFile in(source);
    if (!in.copy(to)) { // QFile::copy never overwrites
        if (error)
            *error = in.errorString();
        return QFileInfo::exists(to) ? PasteResult::TargetExists : PasteResult::CopyFailed;
    }
    // A cut is a copy followed by removal. If the removal fails, the copy stays and the result is
    // SourceNotRemoved.
    if (cut) {
        QFile src(source);
        if (!src.remove()) {
            if (error)
                *error = src.errorString();
            return PasteResult::SourceNotRemoved;
        }
    }
    return PasteResult::Done;
}

void FileArea::pointAt(const QString &folder)
{
    if (folder.isEmpty())
        return;
    m_last = cleanFolder(folder);
    emit folderRequested(m_last);
}

void FileArea::pointAtRoot()
{
    ensureRoot();
    pointAt(root());
}

void FileArea::pointAtCustomer(const QString &custId)
{
    // If the folder cannot be made, the computed path is still sent, so the browser is pointed at
    // it anyway.
    const QString folder = ensureCustomerFolder(custId);
    if (!folder.isEmpty())
        pointAt(folder);
    else if (!custId.isEmpty())
        pointAt(customerFolder(custId)); // could not be made: the browser shows it empty
}

void FileArea::pointAtSalesperson(const QString &operaterId)
{
    const QString folder = ensureSalespersonFolder(operaterId);
    if (!folder.isEmpty())
        pointAt(folder);
    else if (!operaterId.isEmpty())
        pointAt(salespersonFolder(operaterId));
}

void FileArea::pointAtOperaters()
{
    // The result of ensuring is ignored, and the browser is pointed at the folder either way.
    ensureOperatersFolder();
    pointAt(operatersFolder());
}

void FileArea::pointAtPlans()
{
    ensurePlansFolder();
    pointAt(plansFolder());
}
