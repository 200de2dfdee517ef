/*
 * Holds the helpers every qxr-cli command shares: line output on stdout and stderr, the usage
 * text, option parsing that removes what it reads from the argument list, and opening the database
 * named in the program folder's server file. Commands take their options first, so what is left in
 * the list is the positional arguments or an unknown option.
 */
#include "CliCommon.h"

#include "db/Database.h"
#include "session/AppPaths.h"
#include "session/ServerFile.h"

#include <cstdio>

namespace Cli {

void out(const QString &text)
{
    // Flushed after each line so output interleaves in order with stderr when both go to one
    // terminal or log.
    std::fputs((text + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void err(const QString &text)
{
    std::fputs((QStringLiteral("qxr-cli: ") + text + QLatin1Char('\n')).toUtf8().constData(), stderr);
    std::fflush(stderr);
}

QString usage()
{
    return QStringLiteral(
        "用法: qxr-cli [--home DIR] COMMAND [OPTIONS]\n"
        "\n"
        "  --home DIR     程序文件夹（默认：环境变量 QXR_HOME，否则 qxr-cli 所在文件夹）\n"
        "  --help         显示本说明\n"
        "\n"
        "命令:\n"
        "  init [--server URI] [--force]\n"
        "       [--admin-password-file FILE | --no-admin-password]\n"
        "       建立新数据库 Data/QXR30.wdb（或 --server 指定的 PostgreSQL 数据库）、Server.txt\n"
        "       和文件夹 Files、Files/Plans、Backup、Log、Data/Report，并写入初始数据。\n"
        "       Admin 的口令在终端上输入两次；--admin-password-file 取文件的第一行；\n"
        "       --no-admin-password 不设口令（第一次登录时设定）。\n"
        "       已有数据库时拒绝执行，除非给出 --force（覆盖原数据库）。\n"
        "  demo --customers N [--seed S]\n"
        "       向 Server.txt 指定的数据库写入演示数据：N 个客户及按比例的联系人、业务、\n"
        "       业务子项、业务员、日程安排、客户接触记录和用户。相同的 S 产生相同的数据。\n"
        "  import customers|contacts FILE [--sheet N] [--mapping FILE]\n"
        "       [--skip-bad | --all-or-nothing] [--dry-run] [--user ID] [--report FILE]\n"
        "       从 CSV（UTF-8 或 GB18030/GBK；逗号、分号或制表符分隔）或 Excel 工作簿（.xlsx，\n"
        "       默认第一个工作表，--sheet 指定序号或名称）导入客户或联系人。第一行为表头，\n"
        "       对应关系由表头推断，--mapping 文件的“表头=字段”行可修改。每行按编辑窗口的\n"
        "       规则检查；--all-or-nothing（默认）有任何一行被拒绝就不导入，--skip-bad 只导入\n"
        "       通过的行；--dry-run 只检查。--user 为导入的用户（默认 Admin），--report 把\n"
        "       被拒绝的行及原因存为 CSV 文件。\n"
        "\n"
        "退出码: 0 成功，1 执行失败，2 调用错误。\n");
}

// Only the first occurrence is taken. An absent option returns true with *present false and *value
// untouched; "--name=" yields an empty value, which counts as present.
bool takeValue(QStringList &args, const QString &name, QString *value, bool *present)
{
    *present = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == name) {
            *present = true;
            if (i + 1 >= args.size()) {
                err(QStringLiteral("选项 %1 缺少参数值").arg(name));
                return false;
            }
            *value = args.at(i + 1);
            // Removes the option and its value together, e.g. ["--seed","7","x"] leaves ["x"].
            args.remove(i, 2);
            return true;
        }
        if (a.startsWith(name + QLatin1Char('='))) {
            *present = true;
            *value = a.mid(name.size() + 1);
            args.remove(i);
            return true;
        }
    }
    return true;
}

// Removes every copy of the flag; true when there was at least one.
bool takeFlag(QStringList &args, const QString &name)
{
    return args.removeAll(name) > 0;
}

QString openProgramDatabase()
{
    const QString location = ServerFile::readFirstLine(AppPaths::serverFile());
    // A null first line is reported as a missing server file, pointing the user at "init".
    if (location.isNull()) {
        err(QStringLiteral("没有找到 %1：请先运行 qxr-cli init").arg(AppPaths::serverFile()));
        return QString();
    }
    QString error;
    if (!Database::open(location, &error)) {
        err(error);
        return QString();
    }
    return location;
}

} // namespace Cli
