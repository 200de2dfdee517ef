/*
 * Builds the table of reference lists once and answers lookups on it. The helpers text, colour and
 * memo make Field values, list assembles a List, and build appends the lists in order: six written
 * out one by one, then six from Plain rows whose messages are made from one shared word. all()
 * keeps the result in a function-local static, so the pointers returned by the lookups stay valid
 * for the rest of the program. Each lookup is a linear scan that returns the first match.
 */
#include "ReferenceLists.h"

namespace ReferenceLists {

namespace {

// Makes a plain text input. When no label is given, the label is the caption followed by the
// full-width colon, so text("DistName", "地区名称") gets "地区名称：". An empty required message leaves the
// field optional.
Field text(const QString &column, const QString &caption, const QString &required = {},
           const QString &label = {})
{
    Field f;
    f.column = column;
    f.caption = caption;
    f.label = label.isEmpty() ? caption + QStringLiteral("：") : label;
    f.required = required;
    return f;
}

// Every colour input shares the grid caption "颜色设置"; only its column and its message differ
// between lists.
Field colour(const QString &column, const QString &required)
{
    Field f = text(column, QStringLiteral("颜色设置"), required);
    f.kind = InputKind::Colour;
    return f;
}

// The description input always writes the Memo column and is optional, because text gets an empty
// required message. Each list below puts it last, which is where List::description() looks for it.
Field memo(const QString &caption = QStringLiteral("描述"), const QString &label = {})
{
    return text(QStringLiteral("Memo"), caption, {}, label);
}

// Code, name, the further inputs and the description; the code and name are always required.
List list(const char *className, const QString &caption, const QString &command, const QString &table,
          const QString &right, const QString &gridLabel, const QList<Field> &fields, const QString &description,
          const QString &colourButton = {})
{
    List l;
    l.className = QString::fromLatin1(className);
    // The object name is the class name without its first character, so "TfrmRegion" becomes
    // "frmRegion"; byObjectName accepts either form.
    l.objectName = l.className.mid(1);
    l.caption = caption;
    l.commandCaption = command;
    l.table = table;
    l.rightCode = right;
    // An empty grid label falls back to caption + "列表：". Every Plain row passes {} here, so
    // "业务类型设置" gets "业务类型设置列表：".
    l.gridLabel = gridLabel.isEmpty() ? caption + QStringLiteral("列表：") : gridLabel;
    l.fields = fields;
    l.descriptionMessage = description;
    l.colourButton = colourButton;
    return l;
}

// The order of appending is the order all() returns, which runs by right code from 201 to 212.
// code() and name() read the first two fields, so every list starts with its code and then its
// name.
QList<List> build()
{
    const QString info = QStringLiteral("颜色信息");
    QList<List> all;

    all << list("TfrmDepartment", QStringLiteral("部门设置"), QStringLiteral("部门设置"), QStringLiteral("tblDepartment"),
                QStringLiteral("201"), QStringLiteral("部门设置列表："),
                {text(QStringLiteral("DepartmentID"), QStringLiteral("部门代码"), QStringLiteral("请输入部门代码！")),
                 text(QStringLiteral("DepartmentName"), QStringLiteral("部门名称"), QStringLiteral("请输入部门名称！")),
                 memo()},
                QStringLiteral("请输入部门描述！"));

    // The region stores the country's CountryID but its grid shows CountryName, looked up in
    // tblCountry by code.
    Field country = text(QStringLiteral("CountryID"), QStringLiteral("所在国家"),
                         QStringLiteral("请选择该地区所在的国家名称！"));
    country.kind = InputKind::Lookup;
    country.gridField = QStringLiteral("CountryName");
    country.lookupTable = QStringLiteral("tblCountry");
    country.lookupCode = QStringLiteral("CountryID");
    country.lookupName = QStringLiteral("CountryName");
    all << list("TfrmRegion", QStringLiteral("地区设置"), QStringLiteral("地区设置"), QStringLiteral("tblCustDist"),
                QStringLiteral("202"), QStringLiteral("地区列表："),
                {text(QStringLiteral("DistID"), QStringLiteral("地区代码"), QStringLiteral("请输入地区代码！")),
                 text(QStringLiteral("DistName"), QStringLiteral("地区名称"), QStringLiteral("请输入地区名称！")),
                 country, colour(QStringLiteral("DistColor"), QStringLiteral("请选择您要设置的颜色！")),
                 memo(QStringLiteral("描述"), QStringLiteral("描　　述："))},
                QStringLiteral("请输入地区描述！"), info);

    // The continent is picked from fixed entries and the chosen text itself is stored.
    Field continent = text(QStringLiteral("Continent"), QStringLiteral("所在洲"), QStringLiteral("请选择所在的洲名称！"));
    continent.kind = InputKind::PickList;
    all << list("TfrmCountry", QStringLiteral("国家信息"), QStringLiteral("国家信息"), QStringLiteral("tblCountry"),
                QStringLiteral("203"), QStringLiteral("国家信息列表："),
                {text(QStringLiteral("CountryID"), QStringLiteral("国家代码"), QStringLiteral("请输入国家代码！")),
                 text(QStringLiteral("CountryName"), QStringLiteral("国家名称"), QStringLiteral("请输入国家名称！")),
                 continent, colour(QStringLiteral("CountryColor"), QStringLiteral("请选择您要设置的颜色！")), memo()},
                QStringLiteral("请输入描述内容！"), info);

    // The currency rate is the only Number input.
    Field rate = text(QStringLiteral("Rate"), QStringLiteral("汇率"), QStringLiteral("请输入币别汇率！"));
    rate.kind = InputKind::Number;
    all << list("TfrmCurrencyRate", QStringLiteral("币别汇率设置"), QStringLiteral("币别汇率设置"),
                QStringLiteral("tblCurrencyRate"), QStringLiteral("204"), QStringLiteral("币别汇率列表："),
                {text(QStringLiteral("CurrID"), QStringLiteral("币别代码"), QStringLiteral("请输入币别代码！")),
                 text(QStringLiteral("CurrName"), QStringLiteral("币别名称"), QStringLiteral("请输入币别名称！")), rate,
                 memo(QStringLiteral("备注"))},
                QStringLiteral("请输入备注内容！"));

    all << list("TfrmFinanceOrgan", QStringLiteral("金融机构设置"), QStringLiteral("金融机构设置"),
                QStringLiteral("tblFinanceOrgan"), QStringLiteral("205"), QStringLiteral("金融机构列表："),
                {text(QStringLiteral("OrganID"), QStringLiteral("机构代码"), QStringLiteral("请输入金融机构代码！")),
                 text(QStringLiteral("OrganName"), QStringLiteral("机构名称"), QStringLiteral("请输入金融机构名称！")),
                 memo()},
                QStringLiteral("请输入金融机构描述！"));

    all << list("TfrmVocation", QStringLiteral("行业类别设置"), QStringLiteral("行业类别设置"), QStringLiteral("tblVocation"),
                QStringLiteral("206"), QStringLiteral("行业类别列表："),
                {text(QStringLiteral("VocationId"), QStringLiteral("行业代码"), QStringLiteral("请输入行业代码！")),
                 text(QStringLiteral("VocationName"), QStringLiteral("行业名称"), QStringLiteral("请输入行业名称！")),
                 colour(QStringLiteral("VocationColor"), QStringLiteral("请选择输入颜色信息！")), memo()},
                QStringLiteral("请输入行业描述！"), info);

    // The lists whose grid label is the caption followed by "列表：".
    struct Plain {
        // An empty nameLabel lets text fall back to the caption plus colon. The two origin rows
        // set their own label, so the form says "业务来源名称：" while the grid caption stays "来源名称".
        // what is spliced into every message: with "业务类型" the code message becomes "请输入业务类型代码！".
        const char *className;
        QString caption, command, table, right, code, codeCaption, name, nameCaption, nameLabel, colourColumn, what;
    };
    const QList<Plain> plain = {
        {"TfrmOperateStyle", QStringLiteral("业务类型设置"), QStringLiteral("业务类型设置"), QStringLiteral("tblOperateType"),
         QStringLiteral("207"), QStringLiteral("TypeID"), QStringLiteral("业务类型代码"), QStringLiteral("TypeName"),
         QStringLiteral("业务类型名称"), {}, QStringLiteral("TypeColor"), QStringLiteral("业务类型")},
        {"TfrmOperateOrigin", QStringLiteral("业务来源设置"), QStringLiteral("业务来源设置"),
         QStringLiteral("tblOperateOrigin"), QStringLiteral("208"), QStringLiteral("OriginID"),
         QStringLiteral("业务来源代码"), QStringLiteral("OriginName"), QStringLiteral("来源名称"),
         QStringLiteral("业务来源名称："), QStringLiteral("OriginColor"), QStringLiteral("业务来源")},
        {"TfrmOperateState", QStringLiteral("业务状态设置"), QStringLiteral("业务状态设置"),
         QStringLiteral("tblOperateState"), QStringLiteral("209"), QStringLiteral("OperateStateID"),
         QStringLiteral("业务状态代码"), QStringLiteral("OperateStateName"), QStringLiteral("业务状态名称"), {},
         QStringLiteral("StateColor"), QStringLiteral("业务状态")},
        {"TfrmCustLevel", QStringLiteral("客户级别设置"), QStringLiteral("客户级别定义"), QStringLiteral("tblCustLevel"),
         QStringLiteral("210"), QStringLiteral("LevelID"), QStringLiteral("客户级别代码"), QStringLiteral("LevelName"),
         QStringLiteral("客户级别名称"), {}, QStringLiteral("LevelColor"), QStringLiteral("客户级别")},
        {"TfrmState", QStringLiteral("客户状态设置"), QStringLiteral("客户状态定义"), QStringLiteral("tblCustState"),
         QStringLiteral("211"), QStringLiteral("StateID"), QStringLiteral("状态代码"), QStringLiteral("StateName"),
         QStringLiteral("状态名称"), {}, QStringLiteral("StateColor"), QStringLiteral("客户状态")},
        {"TfrmCustOrigin", QStringLiteral("客户来源设置"), QStringLiteral("客户来源定义"), QStringLiteral("tblCustOrigin"),
         QStringLiteral("212"), QStringLiteral("OriginID"), QStringLiteral("客户来源代码"), QStringLiteral("OriginName"),
         QStringLiteral("来源名称"), QStringLiteral("客户来源名称："), QStringLiteral("OriginColor"),
         QStringLiteral("客户来源")},
    };
    // Each Plain row yields the same four inputs: code, name, colour and description, all but the
    // description required.
    for (const Plain &p : plain) {
        all << list(p.className, p.caption, p.command, p.table, p.right, {},
                    {text(p.code, p.codeCaption, QStringLiteral("请输入%1代码！").arg(p.what)),
                     text(p.name, p.nameCaption, QStringLiteral("请输入%1名称！").arg(p.what), p.nameLabel),
                     colour(p.colourColumn, QStringLiteral("请选择输入%1颜色设置！").arg(p.what)), memo()},
                    QStringLiteral("请输入%1描述！").arg(p.what), info);
    }
    // all.last() is the customer-origin list only because it is the final Plain row. Reordering
    // plain or appending anything after the loop would move the button caption and both shortcuts
    // onto another list.
    List &origins = all.last();
    origins.colourButton = QStringLiteral("颜色设置");
    origins.colourButtonShortcut = QStringLiteral("Ctrl+F");
    origins.closeShortcut = QStringLiteral("Ctrl+X");
    return all;
}

} // namespace

// Returns the first Colour field, or nullptr for the department, currency and finance-organ lists,
// which have none.
const Field *List::colour() const
{
    for (const Field &f : fields)
        if (f.kind == InputKind::Colour)
            return &f;
    return nullptr;
}

// Messages come in field order, the same order as the form and its Enter key. The description
// never adds one, because its required text is empty.
QStringList List::requiredMessages() const
{
    QStringList out;
    for (const Field &f : fields)
        if (!f.required.isEmpty())
            out << f.required;
    return out;
}

// The static is built on the first call, and C++ makes that first initialisation thread-safe.
// Later calls return the same list, so element addresses do not change.
const QList<List> &all()
{
    static const QList<List> lists = build();
    return lists;
}

// The code must match exactly: "202" finds the region list.
const List *byRightCode(const QString &code)
{
    for (const List &l : all())
        if (l.rightCode == code)
            return &l;
    return nullptr;
}

// Either name is accepted, so "frmRegion" and "TfrmRegion" both find the region list.
const List *byObjectName(const QString &objectName)
{
    for (const List &l : all())
        if (l.objectName == objectName || l.className == objectName)
            return &l;
    return nullptr;
}

// Table names are compared without case, so "TBLCOUNTRY" finds the country list.
const List *byTable(const QString &table)
{
    for (const List &l : all())
        if (l.table.compare(table, Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

QStringList continents()
{
    return {QStringLiteral("亚洲"), QStringLiteral("北美洲"), QStringLiteral("欧洲"),
            QStringLiteral("澳洲"), QStringLiteral("南美洲"), QStringLiteral("非洲")};
}

// Only the low three bytes count and anything above them is ignored. For example, 0x123456 gives
// red 0x56 (86), green 0x34 (52) and blue 0x12 (18).
Rgb colourOf(qint64 colorId)
{
    return {int(colorId & 0xFF), int((colorId >> 8) & 0xFF), int((colorId >> 16) & 0xFF)};
}

} // namespace ReferenceLists
