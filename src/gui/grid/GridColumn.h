#pragma once
#include <QString>

// One shown column of a DataGrid: the RecordSet field, its caption and a start width (0 = fit).
struct GridColumn {
    QString field;
    QString caption;
    int width = 0;
};
