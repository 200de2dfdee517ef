#pragma once
#include <QObject>
#include <QString>
#include <QStringList>

// The file area: FilesDir with one folder per customer, per salesperson (below "Operaters") and
// one for the schedule. Record windows ask it to point the tools window's browser at a folder.
//
// Codes are typed by users and become folder names. A code that could leave FilesDir, name a
// device or a hidden folder, or hold characters a file system refuses is mapped to a readable,
// sanitised stem plus "~" and a hash of the code; ordinary codes keep their own name exactly.
// Codes that merely look like such a mapped name are mapped too, so two codes never share a folder,
// and so are codes naming one of the program's own folders in FilesDir ("Plans", "Operaters", in
// any letter case): a customer "Plans" never shares the schedule's folder.
class FileArea : public QObject
{
    Q_OBJECT
public:
    static FileArea &instance();

    // Paths are absolute and carry no trailing '/'.
    static QString root(); // FilesDir
    static QString folderName(const QString &code); // empty for an empty code
    static QStringList ownFolderNames();             // the program's own folders in FilesDir
    static QString customerFolder(const QString &custId);
    static QString operatersFolder();
    static QString salespersonFolder(const QString &operaterId);
    static QString plansFolder();

    // Create the folders one level at a time when missing. The ensure* calls return the path, or
    // an empty string when the code is empty or the folder could not be made.
    static bool ensureRoot();
    static QString ensureCustomerFolder(const QString &custId);
    // The folders of many customers (an import): as ensureCustomerFolder for each, one mkdir
    // apiece. Returns how many exist afterwards.
    static int ensureCustomerFolders(const QStringList &custIds);
    static QString ensureSalespersonFolder(const QString &operaterId);
    static QString ensureOperatersFolder();
    static QString ensurePlansFolder();

    // True when path is folder itself or lies below it.
    static bool isWithin(const QString &path, const QString &folder);

    // --- Creating and pasting files -----------------------------------------------------------
    enum class FileType { Text, Word, Excel };
    static QString extension(FileType type); // ".txt", ".doc", ".xls"

    // A new file's name is one plain name in the chosen folder.
    enum class NameCheck { Ok, Empty, Invalid };
    static NameCheck checkNewName(const QString &name);

    enum class CreateResult { Created, Exists, Failed };
    // Creates an empty file; never opens an existing one for writing.
    static CreateResult createEmptyFile(const QString &path, QString *error = nullptr);

    enum class PasteResult { Done, TargetExists, CopyFailed, SourceNotRemoved };
    // Copies source into targetFolder under its own name, never over an existing file; with cut
    // the source is removed only after the copy succeeded.
    static PasteResult paste(const QString &source, const QString &targetFolder, bool cut,
                             QString *error = nullptr, QString *target = nullptr);

    // --- Pointing the browser ---------------------------------------------------------------
    void pointAt(const QString &folder);
    // These create the folder first; nothing is pointed for an empty code.
    void pointAtRoot();
    void pointAtCustomer(const QString &custId);
    void pointAtSalesperson(const QString &operaterId);
    void pointAtOperaters();
    void pointAtPlans();
    QString lastFolder() const { return m_last; }

signals:
    void folderRequested(const QString &folder);

private:
    FileArea() = default;
    QString m_last;
};
