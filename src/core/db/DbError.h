#pragma once
#include <QString>
#include <functional>
#include <stdexcept>

// A database error. Windows do not catch it: the command dispatcher shows it as the program's
// general error message and the command stops, leaving the data as it was.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A write refused because another workstation changed or deleted the row since it was read.
// Nothing was stored and the pending edit is kept; reload() re-reads the row (when the set
// that refused is still there), so the user can look at what is stored now and save again.
class RecordConflict : public DbError
{
public:
    enum class Kind { Changed, Deleted };

    explicit RecordConflict(Kind kind, std::function<void()> reload = {})
        : DbError(kind == Kind::Changed ? changedMessage() : deletedMessage()), m_kind(kind), m_reload(std::move(reload))
    {
    }
    Kind kind() const { return m_kind; }
    bool canReload() const { return bool(m_reload); }
    void reload() const
    {
        if (m_reload)
            m_reload();
    }

    static QString changedMessage() { return QStringLiteral("该记录已被其他用户修改，请刷新后再修改。"); }
    static QString deletedMessage() { return QStringLiteral("该记录已被其他用户删除，请刷新。"); }

private:
    Kind m_kind;
    std::function<void()> m_reload;
};
