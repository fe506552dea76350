/*
 * Drives the monitor's ncurses screen. Terminal puts the terminal into raw mode with optional
 * colours, turns key codes into Keys, and on every pass redraws the heading, the framed call table
 * and any popup. run_screen ties this to the reader: each pass drains pending row updates into the
 * table, expires lingering rows, redraws, and then waits up to 100 ms for a key, so updates appear
 * within about that time even when no key is pressed. All text goes through Impl::put, which
 * decodes UTF-8, replaces unprintable characters with '?' and cuts the text at a cell width.
 * Terminal::end gives the terminal back and may be called more than once.
 */
#include "app/monitor/screen.h"

#define NCURSES_NOMACROS
// Enables ncurses' wide-character calls, such as mvaddnwstr, which put uses.
#define NCURSES_WIDECHAR 1
#include <langinfo.h>
#include <ncursesw/curses.h>

#include <fmt/core.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>

#include "app/error.h"
#include "app/monitor/actions.h"
#include "app/monitor/row_cells.h"
#include "app/monitor/screen_layout.h"

namespace tessly::app {
namespace {

// How long read_key waits on each pass; this also bounds how long a row update waits before it is
// drawn.
constexpr int kPollMilliseconds = 100;
constexpr int kEscapeDelayMilliseconds = 100;
constexpr std::size_t kSelectLegWidth = 30;
constexpr std::size_t kActionsWidth = 60;

// Colour pair numbers start at 1 because pair 0 is ncurses' default pair.
enum Pair : short { kGreyPair = 1, kHeaderPair = 2, kPopupPair = 3 };

// One character of valid UTF-8 text and its length; U+FFFD for a broken one.
char32_t next_char(std::string_view text, std::size_t& i) {
    const auto b = static_cast<unsigned char>(text[i]);
    // The lead byte sets the length: below 0x80 one byte, below 0xE0 two, below 0xF0 three,
    // otherwise four.
    const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // A lead byte from 0x80 to 0xC1 or above 0xF4, or a sequence cut off by the end of the text,
    // gives U+FFFD and advances one byte.
    if (b >= 0x80 && (b < 0xC2 || b > 0xF4 || i + length > text.size())) {
        ++i;
        return 0xFFFD;
    }
    // Keeps the lead byte's payload bits (0x1F for two bytes, 0x0F for three, 0x07 for four). For
    // example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, which is é.
    char32_t c = length == 1 ? b : b & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k)
        c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    i += length;
    return c;
}

}  // namespace

// Holds the ncurses screen and the grey, header and popup attributes. The defaults serve terminals
// without colour, and start replaces them when colours exist.
struct Terminal::Impl {
    SCREEN* screen = nullptr;
    bool active = false;
    bool utf8 = false;
    attr_t grey = A_DIM;
    attr_t header = A_BOLD;
    attr_t popup = A_NORMAL;

    // Writes `text` at (y, x), at most `width` cells of it; the rest is cut.
    void put(std::size_t y, std::size_t x, std::string_view text, std::size_t width,
             attr_t attrs = A_NORMAL) const {
        if (width == 0) return;
        std::wstring out;
        std::size_t used = 0;
        for (std::size_t i = 0; i < text.size();) {
            char32_t c = next_char(text, i);
            int w = 1;
            // A non-ASCII character takes its width from wcwidth only in a UTF-8 locale.
            // Otherwise, or when wcwidth reports it unprintable, it is drawn as '?' with width 1.
            if (c >= 0x80) {
                w = utf8 ? ::wcwidth(static_cast<wchar_t>(c)) : -1;
                if (w < 0) {  // not printable here
                    c = U'?';
                    w = 1;
                }
            }
            // A character that does not fit ends the text: with width 5 and 4 cells used, a
            // double-width character stops the output.
            if (used + static_cast<std::size_t>(w) > width) break;
            used += static_cast<std::size_t>(w);
            out.push_back(static_cast<wchar_t>(c));
        }
        ::attrset(attrs);
        ::mvaddnwstr(static_cast<int>(y), static_cast<int>(x), out.c_str(),
                     static_cast<int>(out.size()));
        ::attrset(A_NORMAL);
    }

    // A box with single lines; the title, if any, on its top edge.
    void frame(const Rect& r, attr_t attrs, std::string_view title = {}) const {
        // Boxes smaller than 2×2 are not drawn. For a 10×4 box, the lines run 8 cells across and 2
        // down between the corners.
        if (r.width < 2 || r.height < 2) return;
        const int top = static_cast<int>(r.y);
        const int left = static_cast<int>(r.x);
        const int bottom = static_cast<int>(r.y + r.height - 1);
        const int right = static_cast<int>(r.x + r.width - 1);
        ::attrset(attrs);
        ::mvhline(top, left + 1, ACS_HLINE, right - left - 1);
        ::mvhline(bottom, left + 1, ACS_HLINE, right - left - 1);
        ::mvvline(top + 1, left, ACS_VLINE, bottom - top - 1);
        ::mvvline(top + 1, right, ACS_VLINE, bottom - top - 1);
        ::mvaddch(top, left, ACS_ULCORNER);
        ::mvaddch(top, right, ACS_URCORNER);
        ::mvaddch(bottom, left, ACS_LLCORNER);
        ::mvaddch(bottom, right, ACS_LRCORNER);
        ::attrset(A_NORMAL);
        // The title overwrites the top edge from the second column onward, cut to the width
        // between the corners.
        if (!title.empty()) put(r.y, r.x + 1, title, r.width - 2, attrs);
    }

    // Blanks the rectangle so that a popup hides the table beneath it.
    void fill(const Rect& r) const {
        const std::string blanks(r.width, ' ');
        for (std::size_t y = r.y; y < r.y + r.height; ++y) put(y, r.x, blanks, r.width);
    }

    void heading(const CallTable& table, std::size_t cols) const {
        const std::size_t n = table.active_count();
        const std::string title =
            fmt::format(" tessly monitor - {} active call{}  ", n, n == 1 ? "" : "s");
        put(0, 0, title, cols);
        // The key hints follow in grey only when the title leaves room, cut to whatever is left.
        if (title.size() < cols)
            put(0, title.size(), "[q]uit [Enter] actions", cols - title.size(), grey);
    }

    void table_block(const CallTable& table, ScreenState& state, std::size_t cols,
                     std::size_t rows) const {
        // The table box starts below the heading line and fills the rest of the screen.
        const Rect block{0, 1, cols, rows - 1};
        frame(block, A_NORMAL);
        if (block.width < 3 || block.height < 3) return;
        const std::size_t inner = block.width - 2;
        const auto widths = column_widths(inner);

        auto put_row = [&](std::size_t y, const auto& cells, attr_t attrs) {
            std::size_t x = 1;
            // Columns are laid out left to right with one blank between them, stopping at the
            // right edge; put cuts each cell to its width.
            for (std::size_t c = 0; c < kColumnCount && x < cols - 1; ++c) {
                put(y, x, cells[c], widths[c], attrs);
                x += widths[c] + 1;
            }
        };
        put_row(2, kColumnTitles, header);

        // Three lines go to the two frame edges and the title row: 24 screen rows give a block of
        // 23 lines and 20 visible rows.
        const std::size_t visible = block.height > 3 ? block.height - 3 : 0;
        const std::size_t count = table.size();
        const std::size_t selected = table.selected_index();
        // The scroll offset is stored back in state, so the next draw starts from it.
        state.offset = scroll_offset(state.offset, selected, count, visible);
        const std::string blanks(inner, ' ');
        for (std::size_t line = 0; line < visible && state.offset + line < count; ++line) {
            const std::size_t index = state.offset + line;
            const CallRow& row = table.row(index);
            attr_t attrs = row.ended() ? grey : A_NORMAL;
            // The selected line is first blanked in reverse video, so the highlight spans the full
            // inner width and not only the cells' text.
            if (index == selected) {
                attrs |= A_REVERSE;
                put(3 + line, 1, blanks, inner, attrs);
            }
            // Age is measured against the table's latest log timestamp.
            put_row(3 + line, row_cells(row, table.latest_timestamp()), attrs);
        }
    }

    void list_popup(std::string_view title, std::size_t want_width,
                    const std::vector<std::string>& items, std::size_t cursor, std::size_t cols,
                    std::size_t rows) const {
        // popup_rect sizes the box from the wanted width and the item count; a box that comes out
        // too small is skipped.
        const Rect r = popup_rect(cols, rows, want_width, items.size());
        if (r.width < 2 || r.height < 2) return;
        fill(r);
        frame(r, popup, title);
        const std::size_t inner = r.width - 2;
        const std::size_t lines = r.height - 2;
        // The popup stores no scroll position, so its offset is worked out from 0 on every draw.
        const std::size_t first = scroll_offset(0, cursor, items.size(), lines);
        for (std::size_t line = 0; line < lines && first + line < items.size(); ++line) {
            const bool chosen = first + line == cursor;
            if (chosen) put(r.y + 1 + line, r.x + 1, std::string(inner, ' '), inner, A_REVERSE);
            put(r.y + 1 + line, r.x + 1, items[first + line], inner, chosen ? A_REVERSE : A_NORMAL);
        }
    }

    void popups(const CallTable& table, const ScreenState& state, const std::vector<Tool>& tools,
                std::size_t cols, std::size_t rows) const {
        if (state.mode == PopupMode::SelectLeg) {
            // With no row at the selected index, both legs show "?"; a row without a B-leg keeps
            // "?" for that leg.
            const std::size_t g = table.selected_index();
            std::string a = "?";
            std::string b = "?";
            if (g < table.size()) {
                const CallRow& row = table.row(g);
                a = cell_text(first_chars(row.a_leg, 8));
                if (row.b_leg) b = cell_text(first_chars(*row.b_leg, 8));
            }
            list_popup(" Select Leg ", kSelectLegWidth,
                       {fmt::format("A-leg: {}...", a), fmt::format("B-leg: {}...", b)},
                       state.leg_cursor, cols, rows);
        } else if (state.mode == PopupMode::Actions) {
            list_popup(" Actions ", kActionsWidth, action_labels(tools, state.action_uuid),
                       state.action_cursor, cols, rows);
        }
    }
};

std::unique_ptr<Terminal> Terminal::start() {
    // Taking the locale from the environment lets nl_langinfo report the codeset and lets wcwidth
    // measure characters.
    std::setlocale(LC_ALL, "");
    std::unique_ptr<Terminal> t(new Terminal());
    t->impl_ = std::make_unique<Impl>();
    Impl& impl = *t->impl_;
    impl.utf8 = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
    // Esc alone must close a popup without ncurses' default second of waiting, yet an arrow
    // key's sequence arriving in pieces over a slow link must not read as Esc and quit.
    ::set_escdelay(kEscapeDelayMilliseconds);
    // newterm is used instead of initscr, which ends the process on failure, so a terminal type
    // that cannot be driven comes back as null and is thrown as an Error.
    impl.screen = ::newterm(nullptr, stdout, stdin);
    if (!impl.screen) {
        const char* term = std::getenv("TERM");
        throw Error(term && *term ? fmt::format("cannot drive terminal type \"{}\"", term)
                                  : std::string("cannot drive the terminal: TERM is not set"));
    }
    // Set right after newterm, so that from here on end and the destructor restore the terminal.
    impl.active = true;
    ::raw();
    ::noecho();
    ::nonl();
    ::keypad(::stdscr, TRUE);
    ::curs_set(0);
    if (::has_colors()) {
        ::start_color();
        ::use_default_colors();
        // With 16 or more colours, colour 8 serves as grey; -1 keeps the terminal's own
        // background, which use_default_colors allows.
        const bool bright = COLORS >= 16;
        ::init_pair(kGreyPair, bright ? 8 : COLOR_BLACK, -1);
        ::init_pair(kHeaderPair, COLOR_CYAN, -1);
        ::init_pair(kPopupPair, COLOR_YELLOW, -1);
        // Without a bright palette, bold black is the terminal's dark grey.
        impl.grey = COLOR_PAIR(kGreyPair) | (bright ? A_NORMAL : A_BOLD);
        impl.header = COLOR_PAIR(kHeaderPair) | A_BOLD;
        impl.popup = COLOR_PAIR(kPopupPair);
    }
    return t;
}

Terminal::~Terminal() {
    // end runs first, then delscreen frees the screen that newterm made.
    end();
    if (impl_ && impl_->screen) ::delscreen(impl_->screen);
}

void Terminal::end() {
    // The active flag makes end a no-op on its second call, since run_live calls it before the
    // destructor does.
    if (!impl_ || !impl_->active) return;
    impl_->active = false;
    ::curs_set(1);
    ::endwin();
    std::fflush(stdout);
}

std::size_t Terminal::cols() const {
    // A negative size from ncurses reads as 0, and draw then has nothing to draw.
    const int c = ::getmaxx(::stdscr);
    return c > 0 ? static_cast<std::size_t>(c) : 0;
}

std::size_t Terminal::rows() const {
    const int r = ::getmaxy(::stdscr);
    return r > 0 ? static_cast<std::size_t>(r) : 0;
}

std::optional<Key> Terminal::read_key(int timeout_ms) {
    ::timeout(timeout_ms);
    int ch = ::getch();
    // ERR means no key arrived within timeout_ms.
    if (ch == ERR) return std::nullopt;
    // Ctrl with a letter arrives as a control code; the letter is what counts.
    if (ch >= 1 && ch <= 26 && ch != '\t' && ch != '\n' && ch != '\r') ch = 'a' + ch - 1;
    switch (ch) {
        case KEY_UP:
        case 'k':
            return Key::Up;
        case KEY_DOWN:
        case 'j':
            return Key::Down;
        case KEY_HOME:
            return Key::Home;
        case KEY_END:
            return Key::End;
        case KEY_PPAGE:
            return Key::PageUp;
        case KEY_NPAGE:
            return Key::PageDown;
        case '\n':
        case '\r':
        case KEY_ENTER:
            return Key::Enter;
        case 'q':
        // Esc reads as Quit, just like q, once the escape delay set in start has passed.
        case 27:  // Esc
            return Key::Quit;
        default:
            return Key::Other;
    }
}

void Terminal::draw(const CallTable& table, ScreenState& state, const std::vector<Tool>& tools) {
    const std::size_t c = cols();
    const std::size_t r = rows();
    ::erase();
    // A zero-sized window draws nothing but is still refreshed; the table block needs at least the
    // heading line plus one more.
    if (c > 0 && r > 0) {
        impl_->heading(table, c);
        if (r >= 2) impl_->table_block(table, state, c, r);
        impl_->popups(table, state, tools, c, r);
    }
    ::refresh();
}

KeyOutcome run_screen(Terminal& terminal, CallTable& table, ScreenState& state,
                      UpdateReceiver& updates, const std::vector<Tool>& tools) {
    for (;;) {
        const auto now = MonitorClock::now();
        // Every update in one pass is applied with the same MonitorClock time, and lingering rows
        // are then expired against that same time.
        updates.drain_each([&](RowUpdate&& update) { table.apply_update(update, now); });
        table.expire_lingering(now);
        terminal.draw(table, state, tools);
        const std::optional<Key> key = terminal.read_key(kPollMilliseconds);
        // With no key, the next pass picks up any new updates.
        if (!key) continue;
        KeyOutcome outcome =
            handle_key(table, state, *key, tools.size(), page_size(terminal.rows()));
        // Any outcome other than None ends the screen loop and goes back to the caller.
        if (outcome.kind != KeyOutcome::Kind::None) return outcome;
    }
}

}  // namespace tessly::app
