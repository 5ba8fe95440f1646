/*
 * Cuts a board into overlapping sheets that can each be drawn at true size. Each axis is split by
 * itself into windows of pegs, and each pair of a row window and a column window becomes one
 * sheet. Pegs, edge numbers and grid lines are moved to the sheet's own origin, while the part's x
 * and y stay in the frame of the board's own position.
 */
#include "app/guide/BoardSheets.h"

#include <algorithm>
#include <cmath>

namespace Quilto {

namespace {

// The windows [start, end) along an axis of the extent, neighbours one peg over each other.
std::vector<std::pair<double, double>> windows(double extent, unsigned pegs)
{
    std::vector<std::pair<double, double>> result;
    // Neighbours share one peg, so the start advances by pegs - 1: an extent of 29 at 10 pegs
    // gives 0 to 10, 9 to 19, 18 to 28 and 27 to 29. For 0 or 1 pegs the step stays 1, so that the
    // loop still ends.
    const double step = pegs > 1 ? double(pegs - 1) : 1.0;
    for (double start = 0;; start += step) {
        const double end = std::min(extent, start + pegs);
        result.emplace_back(start, end);
        if (end >= extent - 1e-9)
            break;
    }
    return result;
}

// "left", "middle", "right" for up to three, else the number.
std::string placeName(std::size_t index, std::size_t count, const char* first, const char* last, const char* kind)
{
    if (count == 2 || (count == 3 && index != 1))
        return index == 0 ? first : last;
    if (count == 3)
        return "middle";
    return std::string(kind) + " " + std::to_string(index + 1);
}

std::vector<EdgeNumber> within(const std::vector<EdgeNumber>& numbers, double start, double end, bool closed)
{
    std::vector<EdgeNumber> kept;
    // Positions move to the sheet's origin, the numbers stay the board's. Grid lines ask for
    // closed, to keep the line on the sheet's far edge.
    for (const EdgeNumber& number : numbers)
        if (number.at >= start - 1e-9 && (closed ? number.at <= end + 1e-9 : number.at < end - 1e-9))
            kept.push_back({number.at - start, number.number});
    return kept;
}

} // namespace

std::vector<BoardSheet> boardSheets(const GuideBoard& board, unsigned across, unsigned down)
{
    const auto columns = windows(board.width, across), rows = windows(board.height, down);
    std::vector<BoardSheet> sheets;
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const auto [x0, x1] = columns[c];
            // Rows count from the top, the board's y upwards.
            const double y1 = board.height - rows[r].first, y0 = board.height - rows[r].second;
            BoardSheet sheet;
            GuideBoard& part = sheet.part;
            part.label = board.label;
            part.title = board.title;
            part.width = x1 - x0;
            part.height = y1 - y0;
            part.x = board.x + x0;
            part.y = board.y + y0;
            // A peg in a shared column or row lies in both windows and so goes on both sheets.
            for (const GuidePeg& peg : board.pegs)
                if (peg.x >= x0 && peg.x < x1 && peg.y >= y0 && peg.y < y1)
                    part.pegs.push_back({peg.x - x0, peg.y - y0, peg.symbol, peg.column, peg.row});
            part.columns = within(board.columns, x0, x1, false);
            part.rows = within(board.rows, y0, y1, false);
            part.verticalLines = within(board.verticalLines, x0, x1, true);
            part.horizontalLines = within(board.horizontalLines, y0, y1, true);
            if (rows.size() > 1 || columns.size() > 1) {
                const std::string vertical = rows.size() > 1 ? placeName(r, rows.size(), "top", "bottom", "row") : "";
                const std::string horizontal =
                    columns.size() > 1 ? placeName(c, columns.size(), "left", "right", "column") : "";
                // The centre of three by three is a single "middle"; a direction that is not cut
                // has an empty name and adds no space.
                sheet.place = vertical == "middle" && horizontal == "middle"
                                  ? vertical
                                  : vertical + (vertical.empty() || horizontal.empty() ? "" : " ") + horizontal;
            }
            sheet.cutLeft = c > 0;
            sheet.cutRight = c + 1 < columns.size();
            sheet.cutTop = r > 0;
            sheet.cutBottom = r + 1 < rows.size();
            sheets.push_back(std::move(sheet));
        }
    return sheets;
}

} // namespace Quilto
