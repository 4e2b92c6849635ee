#pragma once

#include "vesk/core/byte_stream.h"
#include "vesk/core/com.h"

namespace vesk {

// IStream faces for GDI+ and other COM consumers. The source or sink must outlive every reference to its stream.

/// Read-only.
ComPtr<IStream> MakeComStream(ByteSource& source);
/// Write-only.
ComPtr<IStream> MakeComStream(ByteSink& sink);

}  // namespace vesk
