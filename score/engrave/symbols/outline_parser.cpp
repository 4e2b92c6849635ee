/*
 * Turns path text into a GraphicsPath in one pass. Parse takes one letter at a time, RunCommand
 * has ReadPoints gather the numbers behind it, and AddSegment appends the lines and curves. The
 * unread text shrinks from the front, while the current point, the figure's start and the open
 * flag carry over between commands, so commands must run in text order.
 */
#include "score/engrave/symbols/outline_parser.h"

#include <vector>

#include "vesk/core/format.h"
#include "vesk/core/number_text.h"

namespace varnelo {
namespace {

constexpr std::string_view Blanks = " \r\n";
constexpr std::string_view Separators = " ,\r\n";
constexpr std::string_view Commands = "MLHVCQZmlhvcqz";
// A, S and T end a number although no command uses them, so that such a letter reaches RunCommand
// and is reported there. The letter e is left out, which keeps 1e-3 in one run.
constexpr std::string_view NumberEnds = " ,\r\nACHLMQSTVZachlmqstvz";

class OutlineParser {
public:
    OutlineParser(std::string_view text, WideString& error) : rest_(text), error_(error) {}

    std::optional<GraphicsPath> Parse() {
        for (Skip(Blanks); !rest_.empty(); Skip(Blanks)) {
            const char letter = rest_.front();
            rest_.remove_prefix(1);
            if (!RunCommand(letter)) {
                return std::nullopt;
            }
        }
        return path_;
    }

private:
    bool RunCommand(char letter) {
        if (Commands.find(letter) == std::string_view::npos) {
            error_ = Format(L"Er is een onbekend/niet-ondersteund teken gevonden: '%s'",
                            WideString(1, static_cast<unsigned char>(letter)));
            return false;
        }
        const bool relative = letter >= 'a';
        const char command = relative ? static_cast<char>(letter - 'a' + 'A') : letter;
        if (command == 'Z') {
            path_.CloseFigure();
            // Closing puts the pen back at the figure's start, and a segment that follows directly
            // opens a new figure there.
            current_ = figureStart_;
            figureOpen_ = false;
            return true;
        }
        const std::vector<PointF> points = ReadPoints(command, relative);
        if (points.empty()) {
            error_ = L"Geen punten geparseerd.";
            return false;
        }
        const size_t segmentSize = command == 'C' ? 3 : command == 'Q' ? 2 : 1;
        // Leftover points reject the whole command, complete curves in front of them included, and
        // the current point stays put. For Q this ends the parse with `error` untouched.
        if (points.size() % segmentSize != 0) {
            return command == 'C';  // An incomplete cubic is passed over.
        }
        for (size_t i = 0; i < points.size(); i += segmentSize) {
            // Taken anew for each segment, as relative points count from the end of the one
            // before: h2 3 from (1,1) draws to (3,1) and then to (6,1).
            const PointF base = relative ? current_ : PointF{};
            // Further points of an M become lines: M1,2 3,4 starts at (1,2) and draws to (3,4).
            if (command == 'M' && i == 0) {
                figureStart_ = points[i] + base;
                figureOpen_ = false;
            } else {
                AddSegment(std::span(points).subspan(i, segmentSize), base);
            }
            current_ = points[i + segmentSize - 1] + base;
        }
        return true;
    }

    void AddSegment(std::span<const PointF> points, PointF base) {
        // MoveTo waits for something to draw, so a lone M adds nothing to the path.
        if (!figureOpen_) {
            path_.MoveTo(current_);
            figureOpen_ = true;
        }
        if (points.size() == 1) {
            path_.LineTo(points[0] + base);
        } else if (points.size() == 2) {
            path_.QuadTo(points[0] + base, points[1] + base);
        } else {
            path_.BezierTo(points[0] + base, points[1] + base, points[2] + base);
        }
    }

    std::vector<PointF> ReadPoints(char command, bool relative) {
        // What H or V leaves out: zero when relative, since RunCommand adds the current point
        // later, else the current coordinate.
        const PointF kept = relative ? PointF{} : current_;
        std::vector<PointF> points;
        while (const std::optional<float> first = ReadOutlineNumber()) {
            if (command == 'H') {
                points.push_back({*first, kept.y});
            } else if (command == 'V') {
                points.push_back({kept.x, *first});
            } else if (const std::optional<float> second = ReadOutlineNumber()) {
                points.push_back({*first, *second});
            }
        }
        return points;
    }

    std::optional<float> ReadOutlineNumber() {
        Skip(Separators);
        // At a letter or at the end the run is empty, which ends the loop in ReadPoints with that
        // letter still unread.
        const std::string_view run = rest_.substr(0, rest_.find_first_of(NumberEnds));
        if (run.empty()) {
            return std::nullopt;
        }
        rest_.remove_prefix(run.size());
        return static_cast<float>(ParseDouble(run));
    }

    void Skip(std::string_view characters) {
        rest_.remove_prefix(std::min(rest_.find_first_not_of(characters), rest_.size()));
    }

    std::string_view rest_;
    WideString& error_;
    GraphicsPath path_;
    PointF current_;
    PointF figureStart_;
    bool figureOpen_ = false;
};

}  // namespace

std::optional<GraphicsPath> ParseGlyphOutline(std::string_view text, WideString& error) {
    return OutlineParser(text, error).Parse();
}

}  // namespace varnelo
