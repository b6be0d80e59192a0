#pragma once

#include "TemplateTables.h"

#include <memory>
#include <vector>

// One item of a template, as stored in its ModItems row.
class TSaveMemo : public TemplateItemRow {
public:
    TSaveMemo() = default;
    explicit TSaveMemo(const TemplateItemRow& row) : TemplateItemRow(row) {}

    // Two records are alike when they place their item alike.
    bool operator==(const TSaveMemo& other) const {
        return static_cast<const TemplateItemLayout&>(*this) == other;
    }
};

using TSaveMemoList = std::vector<std::unique_ptr<TSaveMemo>>;
