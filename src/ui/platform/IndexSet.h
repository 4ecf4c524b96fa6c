#pragma once
// The ordered set of row or tile positions that tables, pickers and grids report.

#include <QtGlobal>

#include <set>

using ZQIndexSet = std::set<qsizetype>;
