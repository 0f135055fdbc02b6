/*
 * Answers each message box request with the id of one button. MessageBox takes the installed
 * answerer if there is one and otherwise falls back to AnswerHeadless, which picks the default
 * button and lets the next scripted answer override it. The flag helpers turn the type and default
 * bits into button ids, and both public MessageBox forms end in the same path. All state sits in
 * one process-wide Service.
 */
#include "platform/msgbox.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/answerers.h"
#include "platform/text.h"

namespace platform {

namespace {

struct Service {
    Answerers<MessageBoxAnswerer> answerers;
    std::mutex mutex;  // guards the answers from the environment
    bool answersRead = false;
    std::vector<std::string> answers;  // from the environment, next first
    size_t nextAnswer = 0;
};

// The scripted answers of headless boxes.
constexpr char kAnswersVariable[] = "DESKSUITE_MSGBOX_ANSWERS";

Service& TheService() {
    static Service* s = new Service;  // lives as long as the process: boxes may come late
    return *s;
}

// Returns 0 when no name matches. The loop relies on the ids running from IDOK (1) to IDNO (7)
// without gaps, so 0 can't be mistaken for a button.
int ButtonFromName(const std::string& name) {
    for (int id = IDOK; id <= IDNO; ++id) {
        if (EqualsNoCase(name, ButtonName(id))) return id;
    }
    return 0;
}

int AnswerHeadless(const MessageBoxRequest& r, Service& s) {
    std::string caption = Utf16ToUtf8(r.caption), text = Utf16ToUtf8(r.text);
    std::fprintf(stderr, "[message box] %s\n%s\n", caption.c_str(), text.c_str());
    std::vector<int> buttons = MessageBoxButtons(r.flags);
    int answer = MessageBoxDefaultButton(r.flags);
    {
        // Held from parsing the list to taking an answer, so two boxes shown at once can't take
        // the same entry.
        std::lock_guard lock(s.mutex);
        if (!s.answersRead) {
            s.answersRead = true;
            if (const char* env = std::getenv(kAnswersVariable)) {
                std::string list = env, item;
                // Runs one step past the end so that the last item is stored without a closing
                // comma. Empty items are skipped: "yes,, no" gives "yes" and "no".
                for (size_t i = 0; i <= list.size(); ++i) {
                    if (i == list.size() || list[i] == ',') {
                        if (!item.empty()) s.answers.push_back(item);
                        item.clear();
                    } else if (list[i] != ' ') {
                        item += list[i];
                    }
                }
            }
        }
        if (s.nextAnswer < s.answers.size()) {
            // The entry is used up even if this box lacks the button: "retry" on a yes/no box
            // matches neither 6 nor 7, so the default stands.
            int wanted = ButtonFromName(s.answers[s.nextAnswer++]);
            for (int b : buttons) {
                if (b == wanted) answer = b;
            }
        }
    }
    std::fprintf(stderr, "[answered] %s\n", ButtonName(answer));
    return answer;
}

}  // namespace

std::vector<int> MessageBoxButtons(uint32_t flags) {
    switch (flags & MB_TYPEMASK) {
        case MB_OKCANCEL: return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO: return {IDYES, IDNO};
        case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
        // Covers MB_OK and unlisted type values, so the list is never empty.
        default: return {IDOK};
    }
}

int MessageBoxDefaultButton(uint32_t flags) {
    std::vector<int> buttons = MessageBoxButtons(flags);
    // MB_DEFBUTTON2 (0x100) gives index 1. On a box with one button that is out of range, and the
    // first button is used.
    size_t index = (flags & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons[0];
}

const char* ButtonName(int id) {
    switch (id) {
        case IDOK: return "ok";
        case IDCANCEL: return "cancel";
        case IDABORT: return "abort";
        case IDRETRY: return "retry";
        case IDIGNORE: return "ignore";
        case IDYES: return "yes";
        case IDNO: return "no";
        default: return "none";
    }
}

int MessageBox(const MessageBoxRequest& request) {
    Service& s = TheService();
    MessageBoxAnswerer answerer = s.answerers.Current(kAnswersVariable);
    if (answerer) return answerer(request);
    return AnswerHeadless(request, s);
}

int MessageBox(HWND owner, std::u16string text, std::u16string caption, uint32_t flags) {
    return MessageBox(MessageBoxRequest{owner, std::move(text), std::move(caption), flags});
}

MessageBoxAnswerer SetMessageBoxResponder(MessageBoxAnswerer responder) {
    return TheService().answerers.SetResponder(std::move(responder));
}

MessageBoxAnswerer SetMessageBoxPresenter(MessageBoxAnswerer presenter) {
    return TheService().answerers.SetPresenter(std::move(presenter));
}

}  // namespace platform
