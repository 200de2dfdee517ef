#pragma once
#include <QString>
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
