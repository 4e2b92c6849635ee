#pragma once

#include "editor/dialogs/new_score/template_catalogue.h"
#include "vesk/core/task_context.h"
#include "vesk/image/raster_image.h"

namespace varnelo {

/// A blank sheet, to show until the real thumbnail is ready.
RasterImage DrawThumbnailPlaceholder(SIZE size);
/// The template's first page. Not valid when it cannot be loaded or the task is cancelled. Any thread may call it.
RasterImage RenderTemplateThumbnail(const TemplateSource& source, SIZE size, TaskContext& task);

}  // namespace varnelo
