#pragma once

#include "score/model/score.h"
#include "vesk/core/xml.h"

namespace varnelo::musicxml {

/// The fonts that the document asks for, sized in millimetres.
struct DocumentFonts {
    FontSpec lyric = DefaultTextFont(TextStyles::EightPoints);
    FontSpec word = DefaultTextFont(StaffText::TenPoints);
};

/// Fills the four headings from the credits, else from the movement title and the identification.
void ReadCredits(Score& score, const XmlNode& root);

/// Sets the staff size, the paper and the side margins.
DocumentFonts ReadDefaults(Score& score, const XmlNode& root);

}  // namespace varnelo::musicxml
