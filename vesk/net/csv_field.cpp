#include "vesk/net/csv_field.h"

#include <algorithm>

namespace vesk {

WideString ReadCsvField(std::wstring_view& cursor) {
    WideString field;
    size_t at = 0;
    if (!cursor.empty() && cursor.front() == L'"') {
        for (at = 1; at < cursor.size(); ++at) {
            if (cursor[at] != L'"') {
                field += cursor[at];
            } else if (at + 1 < cursor.size() && cursor[at + 1] == L'"') {
                field += L'"';
                ++at;
            } else {
                ++at;
                break;
            }
        }
        // Whatever stands between the closing quote and the comma is not part of the field.
        at = std::min(cursor.find(L',', at), cursor.size());
    } else {
        at = std::min(cursor.find(L','), cursor.size());
        field = cursor.substr(0, at);
        while (!field.empty() && (field.back() == L' ' || field.back() == L'\t')) field.pop_back();
    }
    cursor.remove_prefix(std::min(at + 1, cursor.size()));
    return field;
}

}  // namespace vesk
