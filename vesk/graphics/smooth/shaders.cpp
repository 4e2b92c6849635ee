/*
 * Turns a gradient or an image into a function that gives the colours of a run of pixels. Each
 * maker builds a matrix that leads from a simple space (an axis, a unit circle or texels) to the
 * device; ShaderOver inverts it and asks for the colour at each pixel centre. Colour tables and
 * texels are worked out beforehand and held by the function, which does not refer to the paint or
 * image afterwards.
 */
#include "shaders.h"

#include "../paths/contours.h"
#include "pixel_target.h"

namespace vesk {
namespace {

/// Runs `colorAt` for the centre of each pixel, in the coordinates that `toDevice` starts from.
template <class ColorAt>
Shader ShaderOver(Matrix4 toDevice, ColorAt colorAt) {
    // A matrix that flattens everything has no inverse. Calling the empty function would throw, so
    // it must be tested before use.
    if (!toDevice.Invert()) {
        return {};
    }
    return [fromDevice = toDevice, colorAt = std::move(colorAt)](int x, int y, std::span<Color> colors) {
        PointF centre{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
        for (Color& color : colors) {
            color = colorAt(fromDevice.TransformPoint(centre));
            centre.x += 1;
        }
    };
}

/// A gradient's colours by offset, spread included.
class ColorRamp {
public:
    explicit ColorRamp(const Paint& gradient) : spread_(gradient.spread) {
        for (int step = 0; step <= LastStep; ++step) {
            colors_[step] = gradient.ColorAt(static_cast<float>(step) / LastStep);
        }
    }

    Color At(float offset) const {
        if (spread_ == GradientSpread::Repeat) {
            // 2.25 and -0.75 both become 0.25.
            offset -= std::floor(offset);
        } else if (spread_ == GradientSpread::Reflect) {
            // Folds a period of 2 into a way there and back: 1.25 becomes |1.25 - 2| = 0.75.
            offset = std::abs(offset - 2 * std::floor(offset / 2 + 0.5f));
        }
        // Offsets that are not a number fail the comparison and get the first colour. An offset of
        // 0.5 becomes step 128.
        return colors_[offset > 0 ? static_cast<int>(std::min(offset, 1.0f) * LastStep + 0.5f) : 0];
    }

private:
    static constexpr int LastStep = 255;

    GradientSpread spread_;
    std::array<Color, LastStep + 1> colors_;
};

/// How far a point is on its way from the focus to the unit circle.
float RadialOffset(PointF point, PointF focus) {
    // Solves |focus + way / t| = 1 for t, taking the positive root. With focus (0.5, 0) and point
    // (0.75, 0), `along` is 0.125 and `room` 0.75, which gives (0.125 + 0.25) / 0.75 = 0.5. The
    // focus must lie inside the circle, or `room` is not positive.
    const PointF way = point - focus;
    const float along = DotProduct(way, focus);
    const float room = 1 - DotProduct(focus, focus);
    return (along + std::sqrt(along * along + room * DotProduct(way, way))) / room;
}

/// An image with premultiplied alpha, averaged down by whole factors so that sampling skips no pixels.
class Texture {
public:
    // Sizes round up: 10 columns by a factor of 4 make 3 texels, the last one averaging 2 columns.
    Texture(const RasterImage& image, int factorX, int factorY)
        : width_((image.Width() + factorX - 1) / factorX), height_((image.Height() + factorY - 1) / factorY) {
        texels_.reserve(static_cast<size_t>(width_) * height_);
        std::vector<Color> row(image.Width());
        for (int top = 0; top < image.Height(); top += factorY) {
            std::vector<Sum> sums(width_);
            for (int y = top; y < std::min(top + factorY, image.Height()); ++y) {
                image.ReadRow(y, row);
                for (size_t x = 0; x < row.size(); ++x) {
                    // Premultiplying keeps the colour of transparent pixels out of the average.
                    sums[x / factorX].Add(Premultiplied(row[x]), 1);
                }
            }
            std::ranges::transform(sums, std::back_inserter(texels_), &Sum::Mean);
        }
    }

    Color Nearest(PointF point) const { return Unpremultiplied(Texel(FloorFloat(point.x), FloorFloat(point.y))); }

    Color Bilinear(PointF point) const {
        // Texel centres lie at halves, so 2.5 falls wholly on texel 2, and 3.0 half on texel 2 and
        // half on 3. The clamp keeps the casts to int in range.
        const float x = std::clamp(point.x - 0.5f, 0.0f, static_cast<float>(width_));
        const float y = std::clamp(point.y - 0.5f, 0.0f, static_cast<float>(height_));
        const int left = static_cast<int>(x);
        const int top = static_cast<int>(y);
        const float across = x - static_cast<float>(left);
        const float down = y - static_cast<float>(top);
        Sum sum;
        sum.Add(Texel(left, top), (1 - across) * (1 - down));
        sum.Add(Texel(left + 1, top), across * (1 - down));
        sum.Add(Texel(left, top + 1), (1 - across) * down);
        sum.Add(Texel(left + 1, top + 1), across * down);
        return Unpremultiplied(sum.Mean());
    }

private:
    struct Sum {
        float red = 0;
        float green = 0;
        float blue = 0;
        float alpha = 0;
        float total = 0;

        void Add(Color color, float weight) {
            red += color.red * weight;
            green += color.green * weight;
            blue += color.blue * weight;
            alpha += color.alpha * weight;
            total += weight;
        }
        // Divides by the weight gathered, so blocks cut off at the image's edge are not darkened.
        // Something must have been added before.
        Color Mean() const {
            const auto mean = [&](float sum) { return static_cast<uint8_t>(sum / total + 0.5f); };
            return {mean(red), mean(green), mean(blue), mean(alpha)};
        }
    };

    Color Texel(int x, int y) const {
        return texels_[static_cast<size_t>(std::clamp(y, 0, height_ - 1)) * width_ + std::clamp(x, 0, width_ - 1)];
    }

    int width_;
    int height_;
    std::vector<Color> texels_;
};

}  // namespace

Shader MakeGradientShader(const Paint& gradient, const Matrix4& toDevice) {
    const ColorRamp ramp(gradient);
    const PointF start = gradient.start;
    if (gradient.kind == PaintKind::LinearGradient) {
        const PointF axis = gradient.end - start;
        // Maps (1, 0) to the gradient's end and (0, 1) at a right angle to the axis, so the x of a
        // point mapped back is its offset. From (10, 0) to (30, 0), a point at x = 15 has offset
        // 0.25.
        const auto unitAxis = Matrix4::Affine(axis.x, axis.y, -axis.y, axis.x, start.x, start.y);
        return ShaderOver(unitAxis * gradient.transform * toDevice, [ramp](PointF point) { return ramp.At(point.x); });
    }
    constexpr float farthestFocus = 0.99f;
    PointF focus{gradient.focus.x / gradient.radii.x, gradient.focus.y / gradient.radii.y};
    // RadialOffset divides by 1 minus the squared length of the focus, which would be 0 on the
    // circle.
    focus = focus.Normalized() * std::min(focus.Length(), farthestFocus);
    const auto unitCircle = Matrix4::Affine(gradient.radii.x, 0, 0, gradient.radii.y, start.x, start.y);
    return ShaderOver(unitCircle * gradient.transform * toDevice,
                      [ramp, focus](PointF point) { return ramp.At(RadialOffset(point, focus)); });
}

Shader MakeImageShader(const RasterImage& image, const RectF& rect, const Matrix4& toDevice, float opacity,
                       ImageQuality quality) {
    Matrix4 imageToDevice = Matrix4::Affine(rect.Width() / static_cast<float>(image.Width()), 0, 0,
                                            rect.Height() / static_cast<float>(image.Height()), rect.left, rect.top) *
                            toDevice;
    const bool nearest = quality == ImageQuality::NearestNeighbour;
    const PointF scale = imageToDevice.ScaleFactors();
    // Drawn at 0.3 of its width, an image is averaged by floor(3.33) = 3; enlarged ones stay at 1.
    const int factorX = nearest ? 1 : std::clamp(FloorFloat(1 / scale.x), 1, image.Width());
    const int factorY = nearest ? 1 : std::clamp(FloorFloat(1 / scale.y), 1, image.Height());
    // The matrix has to start from texels, each of which spans `factorX` by `factorY` image
    // pixels.
    imageToDevice.PreScale(static_cast<float>(factorX), static_cast<float>(factorY));

    const auto alpha = static_cast<unsigned>(std::clamp(RoundFloat(opacity * Color::Opaque), 0, int{Color::Opaque}));
    return ShaderOver(imageToDevice, [texture = Texture(image, factorX, factorY), nearest, alpha](PointF point) {
        const Color color = nearest ? texture.Nearest(point) : texture.Bilinear(point);
        return color.WithAlpha(MultiplyChannels(color.alpha, alpha));
    });
}

}  // namespace vesk
