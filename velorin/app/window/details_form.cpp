#include "velorin/app/window/details_form.h"

#include "platform/check_box.h"
#include "platform/com.h"
#include "platform/dialogs.h"
#include "platform/edit.h"
#include "platform/group_box.h"
#include "platform/list_box.h"
#include "platform/radio_button.h"
#include "platform/shell_open.h"
#include "platform/text.h"
#include "velorin/app/journal/journal_settings.h"
#include "velorin/app/journal/journal_win.h"

#include <shlobj.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace velorin {

namespace {

// The page's measures at 96 DPI. Each group is a box across the page; inside it a field's label
// stands at the left and its controls from kControlLeft on, row under row.
constexpr int kMargin = 10;
constexpr int kColumns = 2;  // one page tall is too tall for a 768-line screen
constexpr int kGroupWidth = 420;
constexpr int kClientWidth = kMargin + kColumns * (kGroupWidth + kMargin);
constexpr int kIndent = 12;
constexpr int kControlLeft = 130;
constexpr int kControlWidth = kGroupWidth - kIndent - kControlLeft;
constexpr int kRow = 24;
constexpr int kNoteRow = 18;
constexpr int kGroupTop = plat::TGroupBox::kCaptionHeight + 4;
constexpr int kGroupBottom = 6;
constexpr int kGroupGap = 8;
constexpr int kLabelDrop = 4;  // a label's top below its row's, level with a box's text
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 25;
// The rules' list with its buttons beside it, the find and type boxes, a note, the sample and
// what it becomes, a note.
constexpr int kRuleListRows = 6;
constexpr int kSmallButtonWidth = 66;
constexpr int kRuleBoxWidth = kControlWidth - kSmallButtonWidth - 6;
constexpr int kRulesAndSampleHeight = (kRuleListRows + 2) * kRow + kNoteRow + 2 * kRow + kNoteRow;

int FieldHeight(const TDetailField& field) {
    int rows = 1;
    if (field.Kind == TDetailKind::dkChoice) rows = static_cast<int>(field.Choices.size());
    if (field.Kind == TDetailKind::dkText && field.Text == TDetailText::dtFolder) rows = 2;
    return rows * kRow + (*field.Note ? kNoteRow : 0);
}

int GroupHeight(const TDetailGroup& group) {
    int height = kGroupTop + kGroupBottom + (group.Extra == TDetailExtra::deRulesAndSample ? kRulesAndSampleHeight : 0);
    for (const TDetailField& field : group.Fields) height += FieldHeight(field);
    return height;
}

// The readers' list with 追加 / 削除 beside it, then readers 2 …'s port and line, atop the second
// column.
constexpr int kReaderListRows = 3;
constexpr int kReadersColumn = 1;

int ReadersGroupHeight() {
    int height = kGroupTop + kGroupBottom + kReaderListRows * kRow;
    for (const TDetailField& field : ReaderPortFields()) height += FieldHeight(field);
    return height;
}

int PageHeight() {
    int columns[kColumns] = {};
    columns[kReadersColumn] = ReadersGroupHeight() + kGroupGap;
    for (const TDetailGroup& group : DetailGroups()) columns[group.Column] += GroupHeight(group) + kGroupGap;
    return kMargin + *std::max_element(columns, columns + kColumns) + kButtonHeight + kMargin;
}

plat::TFormArgs DetailsFormArgs(const plat::TForm& owner) {
    plat::TFormArgs args;
    args.className = L"TfrmDetails";
    args.caption = "詳細設定";
    args.clientWidth = kClientWidth;
    args.clientHeight = PageHeight();
    args.borderStyle = plat::TBorderStyle::bsDialog;
    args.position = plat::TPosition::poScreenCenter;
    args.stayOnTop = true;  // as its owner
    args.owner = &owner;
    return args;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

class TCheckEditor final : public TfrmDetails::TFieldEditor {
public:
    explicit TCheckEditor(plat::TCheckBox& box) : box_(box) {}
    void Show(const TStoredValue& value) override { box_.SetChecked(value.Number != 0); }
    std::optional<TStoredValue> Take(std::string&) override { return TStoredValue{box_.Checked() ? 1 : 0, {}}; }
    std::optional<TStoredValue> Peek() override { return TStoredValue{box_.Checked() ? 1 : 0, {}}; }

private:
    plat::TCheckBox& box_;
};

class TChoiceEditor final : public TfrmDetails::TFieldEditor {
public:
    explicit TChoiceEditor(std::vector<plat::TRadioButton*> buttons) : buttons_(std::move(buttons)) {}
    void Show(const TStoredValue& value) override {
        for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->SetChecked(static_cast<std::int32_t>(i) == value.Number);
    }
    std::optional<TStoredValue> Take(std::string&) override {
        for (std::size_t i = 0; i < buttons_.size(); ++i) {
            if (buttons_[i]->Checked()) return TStoredValue{static_cast<std::int32_t>(i), {}};
        }
        return TStoredValue{0, {}};
    }
    std::optional<TStoredValue> Peek() override {
        std::string none;
        return Take(none);
    }

private:
    std::vector<plat::TRadioButton*> buttons_;
};

// Gives the box the focus with its text selected, for the person to type it again.
void PointAt(plat::TEdit& box) {
    box.SetFocus();
    box.SelectAll();
}

class TNumberEditor final : public TfrmDetails::TFieldEditor {
public:
    TNumberEditor(const TDetailField& field, plat::TEdit& box) : field_(field), box_(box) {}
    void Show(const TStoredValue& value) override { box_.SetText(std::to_string(value.Number)); }
    std::optional<TStoredValue> Take(std::string& refusal) override {
        TDetailEntry entry = CheckNumber(field_, box_.Text());
        if (!entry.Value) {
            refusal = std::move(entry.Refusal);
            PointAt(box_);
        }
        return entry.Value;
    }
    std::optional<TStoredValue> Peek() override { return CheckNumber(field_, box_.Text()).Value; }

private:
    const TDetailField& field_;
    plat::TEdit& box_;
};

// A drop-down list of the choices, the value its index, or (`numbers`) the number its text says;
// a value none of them stands for (kept as the file has it) selects none and is taken back as it
// was.
class TListEditor final : public TfrmDetails::TFieldEditor {
public:
    TListEditor(plat::TComboBox& list, bool numbers) : list_(list), numbers_(numbers) {}
    void Show(const TStoredValue& value) override {
        value_ = value;
        int selected = -1;
        for (int i = 0; i < list_.Count(); ++i) {
            if (numbers_ ? list_.Item(i) == std::to_string(value.Number) : i == value.Number) selected = i;
        }
        list_.SetItemIndex(selected);
    }
    std::optional<TStoredValue> Take(std::string&) override { return Peek(); }
    std::optional<TStoredValue> Peek() override {
        const int index = list_.ItemIndex();
        if (index < 0) return value_;
        return TStoredValue{numbers_ ? std::stoi(list_.Item(index)) : index, {}};
    }

private:
    plat::TComboBox& list_;
    bool numbers_;
    TStoredValue value_;
};

// The ports offered to the picked reader (the page keeps them up to date), as "COM5".
class TPortEditor final : public TfrmDetails::TFieldEditor {
public:
    TPortEditor(plat::TComboBox& list, const std::vector<std::int32_t>& offered) : list_(list), offered_(offered) {}
    void Show(const TStoredValue& value) override {
        value_ = value;
        list_.Clear();
        int selected = -1;
        for (std::size_t i = 0; i < offered_.size(); ++i) {
            list_.Add("COM" + std::to_string(offered_[i]));
            if (offered_[i] == value.Number) selected = static_cast<int>(i);
        }
        list_.SetItemIndex(selected);
    }
    std::optional<TStoredValue> Take(std::string&) override { return Peek(); }
    std::optional<TStoredValue> Peek() override {
        const int index = list_.ItemIndex();
        if (index < 0 || index >= static_cast<int>(offered_.size())) return value_;
        return TStoredValue{offered_[static_cast<std::size_t>(index)], {}};
    }

private:
    plat::TComboBox& list_;
    const std::vector<std::int32_t>& offered_;
    TStoredValue value_;
};

// A text as the settings file holds it, in its code page.
class TTextEditor final : public TfrmDetails::TFieldEditor {
public:
    TTextEditor(const TDetailField& field, plat::TEdit& box, const std::string& iniFolder)
        : field_(field), box_(box), iniFolder_(iniFolder) {}
    void Show(const TStoredValue& value) override { box_.SetText(plat::AnsiToUtf8(value.Text)); }
    std::optional<TStoredValue> Take(std::string& refusal) override {
        const std::string text = box_.Text();
        const std::string ansi = plat::WideToAnsi(plat::Utf8ToWide(text));
        if (plat::AnsiToUtf8(ansi) != text) {
            refusal = NotInCodePageRefusal(field_);
        } else if (field_.Text == TDetailText::dtKeys) {
            refusal = RefuseKeys(field_, ansi, [](std::string_view bytes) { return plat::AnsiToUtf8(bytes); });
        } else {
            refusal = RefuseText(field_, text, iniFolder_);
        }
        if (!refusal.empty()) {
            PointAt(box_);
            return std::nullopt;
        }
        return TStoredValue{0, ansi};
    }
    std::optional<TStoredValue> Peek() override {
        const std::string text = box_.Text();
        const std::string ansi = plat::WideToAnsi(plat::Utf8ToWide(text));
        if (plat::AnsiToUtf8(ansi) != text) return std::nullopt;
        return TStoredValue{0, ansi};
    }

private:
    const TDetailField& field_;
    plat::TEdit& box_;
    const std::string& iniFolder_;
};

// What Velorin keeps by itself: shown in a box that can be read and copied whole, not edited.
class TShownEditor final : public TfrmDetails::TFieldEditor {
public:
    explicit TShownEditor(plat::TEdit& box) : box_(box) {}
    void Show(const TStoredValue& value) override {
        value_ = value;
        box_.SetText(ShownText(plat::AnsiToUtf8(value.Text)));
    }
    std::optional<TStoredValue> Take(std::string&) override { return value_; }
    std::optional<TStoredValue> Peek() override { return value_; }

private:
    plat::TEdit& box_;
    TStoredValue value_;
};

std::string ToUtf8(std::string_view ansi) { return plat::AnsiToUtf8(ansi); }

// What a box holds in the file's code page; none when a character has no place in it.
std::optional<std::string> AnsiOf(const plat::TEdit& box) {
    const std::string text = box.Text();
    std::string ansi = plat::WideToAnsi(plat::Utf8ToWide(text));
    if (plat::AnsiToUtf8(ansi) != text) return std::nullopt;
    return ansi;
}

void ShowRefusal(const std::string& message) { plat::MessageDlg(message, plat::TMsgDlgType::mtWarning, plat::mbOK, 0); }

int CALLBACK SelectStartFolder(HWND dialog, UINT message, LPARAM, LPARAM start) {
    if (message == BFFM_INITIALIZED && start) ::SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, start);
    return 0;
}

// The folder dialog of the shell, starting at `start`; the folder picked, or none.
std::optional<std::wstring> PickFolder(HWND owner, const std::wstring& start) {
    const plat::ComApartment ole(plat::ComApartment::Kind::kOle);
    BROWSEINFOW browse{};
    browse.hwndOwner = owner;
    browse.lpszTitle = L"ログを書くフォルダーを選んでください";
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    browse.lpfn = SelectStartFolder;
    browse.lParam = start.empty() ? 0 : reinterpret_cast<LPARAM>(start.c_str());
    const plat::UniqueItemIdList picked(::SHBrowseForFolderW(&browse));
    if (!picked) return std::nullopt;
    wchar_t path[MAX_PATH] = {};
    if (!::SHGetPathFromIDListW(picked.get(), path)) return std::nullopt;
    return std::wstring(path);
}

}  // namespace

template <typename Control, typename... Rest>
Control& TfrmDetails::Make(const plat::TControlArgs& args, Rest&&... rest) {
    auto control = std::make_unique<Control>(*this, args, std::forward<Rest>(rest)...);
    Control& made = *control;
    controls_.push_back(std::move(control));
    return made;
}

TfrmDetails::TfrmDetails(const plat::TForm& owner, const TVelorinSettings& settings, const std::string& iniPath,
                         std::vector<std::int32_t> presentPorts)
    : plat::TForm(DetailsFormArgs(owner)),
      settings_(settings),
      iniFolder_(FolderOf(plat::AnsiToUtf8(iniPath))),
      readers_(ReadersOf(settings)),
      presentPorts_(std::move(presentPorts)) {
    rules_ = settings.Shaping.Rules;
    LayOut();
    for (auto& [field, editor] : editors_) editor->Show(DetailValue(*field, settings_));
    ShowReader();
}

TfrmDetails::~TfrmDetails() {
    while (!controls_.empty()) controls_.pop_back();
}

void TfrmDetails::LayOut() {
    int tops[kColumns];
    std::fill(tops, tops + kColumns, kMargin);
    // The readers' group stands atop its column, made after the others: their controls keep their
    // order (the Tab key's, and a person's tools that count the boxes).
    const int readersTop = tops[kReadersColumn];
    tops[kReadersColumn] += ReadersGroupHeight() + kGroupGap;
    for (const TDetailGroup& group : DetailGroups()) {
        int& top = tops[group.Column];
        plat::TGroupBox& box = Make<plat::TGroupBox>({.left = kMargin + group.Column * (kGroupWidth + kMargin), .top = top,
                                                      .width = kGroupWidth, .height = GroupHeight(group),
                                                      .caption = group.Caption});
        int fieldTop = kGroupTop;
        for (const TDetailField& field : group.Fields) fieldTop += LayOutField(box, field, fieldTop);
        if (group.Extra == TDetailExtra::deRulesAndSample) LayOutRulesAndSample(box, fieldTop);
        top += GroupHeight(group) + kGroupGap;
    }
    LayOutReaders(kMargin + kReadersColumn * (kGroupWidth + kMargin), readersTop);
    const int top = PageHeight() - kMargin - kButtonHeight;
    const int right = kClientWidth - kMargin;
    plat::TButton& ok = Make<plat::TButton>(
        {.left = right - 2 * kButtonWidth - 8, .top = top, .width = kButtonWidth, .height = kButtonHeight,
         .caption = "OK"},
        true);
    ok.OnClick = [this](plat::TControl&) { OkClick(); };
    plat::TButton& cancel = Make<plat::TButton>(
        {.left = right - kButtonWidth, .top = top, .width = kButtonWidth, .height = kButtonHeight, .caption = "キャンセル"});
    cancel.OnClick = [this](plat::TControl&) { SetModalResult(plat::TModalResult::mrCancel); };
}

// Makes the field's controls in `group` from `top` on; returns the height they take.
int TfrmDetails::LayOutField(plat::TControl& group, const TDetailField& field, int top) {
    std::unique_ptr<TFieldEditor> editor;
    const auto label = [&](const char* caption, int left, int row) {
        Make<plat::TLabel>({.left = left, .top = row + kLabelDrop, .width = 10, .height = 12, .caption = caption,
                            .parent = &group});
    };
    if (field.Kind != TDetailKind::dkCheck) label(field.Caption, kIndent, top);
    switch (field.Kind) {
    case TDetailKind::dkCheck:
    {
        plat::TCheckBox& box = Make<plat::TCheckBox>(
            {.left = kIndent, .top = top + 3, .width = kControlLeft, .height = 17, .caption = field.Caption, .parent = &group},
            plat::TCaptionSide::csRight);
        editor = std::make_unique<TCheckEditor>(box);
        if (std::string_view(field.Key) == "Notation") {
            notationEditor_ = editor.get();
            box.OnClick = [this](plat::TControl&) {  // it decides which Finds can be used
                CheckRules();
                ShowSample();
            };
        }
        break;
    }
    case TDetailKind::dkChoice: {
        std::vector<plat::TRadioButton*> buttons;
        for (std::size_t i = 0; i < field.Choices.size(); ++i) {
            buttons.push_back(&Make<plat::TRadioButton>({.left = kControlLeft, .top = top + 3 + static_cast<int>(i) * kRow,
                                                         .width = 100, .height = 17, .caption = field.Choices[i],
                                                         .parent = &group},
                                                        i == 0));
        }
        editor = std::make_unique<TChoiceEditor>(std::move(buttons));
        break;
    }
    case TDetailKind::dkNumber: {
        plat::TEdit& box = Make<plat::TEdit>(
            {.left = kControlLeft, .top = top, .width = 60, .height = 21, .parent = &group}, plat::TEditKind::ekNumbers, 9);
        label(RangeText(field).c_str(), kControlLeft + 66, top);
        editor = std::make_unique<TNumberEditor>(field, box);
        break;
    }
    case TDetailKind::dkText: {
        plat::TEdit& box = Make<plat::TEdit>(
            {.left = kControlLeft, .top = top, .width = kControlWidth, .height = 21, .parent = &group});
        editor = std::make_unique<TTextEditor>(field, box, iniFolder_);
        if (field.Text == TDetailText::dtFolder) folderBox_ = &box;
        if (field.Text == TDetailText::dtKeys) box.OnChange = [this](plat::TControl&) { ShowSample(); };
        if (field.Text == TDetailText::dtFolder) {
            plat::TButton& pick = Make<plat::TButton>({.left = kControlLeft, .top = top + kRow, .width = 70,
                                                       .height = 22, .caption = "参照…", .parent = &group});
            pick.OnClick = [this, &box](plat::TControl&) {
                const std::optional<std::string> folder = JournalFolderPath(iniFolder_, box.Text());
                if (const auto picked = PickFolder(Handle(), folder ? plat::Utf8ToWide(*folder) : std::wstring())) {
                    box.SetText(plat::WideToUtf8(*picked));
                }
            };
            plat::TButton& open = Make<plat::TButton>({.left = kControlLeft + 76, .top = top + kRow, .width = 110,
                                                       .height = 22, .caption = "フォルダーを開く", .parent = &group});
            open.OnClick = [this, &field, &box](plat::TControl&) {
                const std::optional<std::string> folder = JournalFolderPath(iniFolder_, box.Text());
                if (!folder) return ShowRefusal(RefuseText(field, box.Text(), iniFolder_));
                if (!plat::FolderExists(plat::Utf8ToWide(*folder))) {
                    return ShowRefusal("フォルダーはまだありません。ログを書き始めると作られます。\r\n" + *folder);
                }
                if (!plat::ShellOpen(Handle(), plat::Utf8ToWide(*folder))) ShowRefusal("フォルダーを開けません。\r\n" + *folder);
            };
        }
        break;
    }
    case TDetailKind::dkList:
    case TDetailKind::dkNumberList:
    case TDetailKind::dkPort: {
        plat::TComboBox& list = Make<plat::TComboBox>(
            {.left = kControlLeft, .top = top, .width = 145, .height = 21, .parent = &group});
        for (const char* choice : field.Choices) list.Add(choice);
        if (field.Kind != TDetailKind::dkPort) {
            editor = std::make_unique<TListEditor>(list, field.Kind == TDetailKind::dkNumberList);
        } else {
            editor = std::make_unique<TPortEditor>(list, offeredPorts_);
        }
        break;
    }
    case TDetailKind::dkShown: {
        plat::TEdit& box = Make<plat::TEdit>(
            {.left = kControlLeft, .top = top, .width = kControlWidth, .height = 21, .parent = &group},
            plat::TEditKind::ekReadOnly);
        editor = std::make_unique<TShownEditor>(box);
        break;
    }
    }
    if (*field.Note) label(field.Note, kControlLeft, top + FieldHeight(field) - kNoteRow - 2);
    editors_.emplace_back(&field, std::move(editor));
    return FieldHeight(field);
}

// The rules: a list with 上へ/下へ/削除 beside it; under it a rule's two boxes with 追加 and 変更
// (an item picked in the list fills them); then the sample and the keys it would be typed as.
void TfrmDetails::LayOutRulesAndSample(plat::TControl& group, int top) {
    const auto label = [&](const char* caption, int left, int row) {
        Make<plat::TLabel>({.left = left, .top = row + kLabelDrop, .width = 10, .height = 12, .caption = caption,
                            .parent = &group});
    };
    const int buttonLeft = kControlLeft + kRuleBoxWidth + 6;
    const auto button = [&](const char* caption, int row, std::function<void()> action) {
        plat::TButton& made = Make<plat::TButton>(
            {.left = buttonLeft, .top = row, .width = kSmallButtonWidth, .height = 22, .caption = caption, .parent = &group});
        made.OnClick = [action = std::move(action)](plat::TControl&) { action(); };
    };
    const int boxesTop = top + kRuleListRows * kRow;
    label("置き換え", kIndent, top);
    label("受信データ", kIndent, boxesTop);
    findBox_ = &Make<plat::TEdit>({.left = kControlLeft, .top = boxesTop, .width = kRuleBoxWidth, .height = 21, .parent = &group});
    label("代わりのキー", kIndent, boxesTop + kRow);
    typeBox_ =
        &Make<plat::TEdit>({.left = kControlLeft, .top = boxesTop + kRow, .width = kRuleBoxWidth, .height = 21, .parent = &group});
    button("追加", boxesTop, [this] { PutRule(true); });
    button("変更", boxesTop + kRow, [this] { PutRule(false); });
    ruleList_ = &Make<plat::TListBox>(
        {.left = kControlLeft, .top = top, .width = kRuleBoxWidth, .height = kRuleListRows * kRow - 4, .parent = &group});
    ruleList_->OnChange = [this](plat::TControl&) {
        const int picked = ruleList_->ItemIndex();
        if (picked < 0 || picked >= static_cast<int>(rules_.size())) return;
        findBox_->SetText(ToUtf8(rules_[static_cast<std::size_t>(picked)].Find));
        typeBox_->SetText(ToUtf8(rules_[static_cast<std::size_t>(picked)].Type));
    };
    button("上へ", top, [this] { MoveRule(-1); });
    button("下へ", top + 22, [this] { MoveRule(1); });
    button("削除", top + 44, [this] {
        const int picked = ruleList_->ItemIndex();
        if (picked < 0 || picked >= static_cast<int>(rules_.size())) return;
        rules_.erase(rules_.begin() + picked);
        usedRules_.erase(usedRules_.begin() + picked);
        ruleList_->Delete(picked);
        ruleList_->SetItemIndex(std::min(picked, static_cast<int>(rules_.size()) - 1));
        ShowSample();
    });
    label("<1D> は制御文字 GS。キーが空欄なら消す", kControlLeft, boxesTop + 2 * kRow);
    const int sampleTop = boxesTop + 2 * kRow + kNoteRow;
    label("ためしの受信", kIndent, sampleTop);
    sampleBox_ = &Make<plat::TEdit>({.left = kControlLeft, .top = sampleTop, .width = kControlWidth, .height = 21, .parent = &group});
    sampleBox_->OnChange = [this](plat::TControl&) { ShowSample(); };
    label("送られるキー", kIndent, sampleTop + kRow);
    sampleKeys_ = &Make<plat::TEdit>({.left = kControlLeft, .top = sampleTop + kRow, .width = kControlWidth, .height = 21,
                                      .parent = &group},
                                     plat::TEditKind::ekReadOnly);
    label("ためしの欄にいる間、リーダーのスキャンはここに入ります", kControlLeft, sampleTop + 2 * kRow);
}

// The readers' list with 追加 and 削除 beside it; under it readers 2 …'s port and line, laid out
// as fields, off while reader 1 is picked (the settings window has them).
void TfrmDetails::LayOutReaders(int left, int top) {
    plat::TGroupBox& group = Make<plat::TGroupBox>(
        {.left = left, .top = top, .width = kGroupWidth, .height = ReadersGroupHeight(), .caption = "リーダーとポート"});
    int row = kGroupTop;
    Make<plat::TLabel>({.left = kIndent, .top = row + kLabelDrop, .width = 10, .height = 12, .caption = "リーダー",
                        .parent = &group});
    readerList_ = &Make<plat::TListBox>(
        {.left = kControlLeft, .top = row, .width = kRuleBoxWidth, .height = kReaderListRows * kRow - 4, .parent = &group});
    readerList_->OnChange = [this](plat::TControl&) { PickReader(readerList_->ItemIndex()); };
    const int buttonLeft = kControlLeft + kRuleBoxWidth + 6;
    plat::TButton& add = Make<plat::TButton>(
        {.left = buttonLeft, .top = row, .width = kSmallButtonWidth, .height = 22, .caption = "追加", .parent = &group});
    add.OnClick = [this](plat::TControl&) { AddReader(); };
    plat::TButton& remove = Make<plat::TButton>(
        {.left = buttonLeft, .top = row + 24, .width = kSmallButtonWidth, .height = 22, .caption = "削除", .parent = &group});
    remove.OnClick = [this](plat::TControl&) { RemoveReader(); };
    row += kReaderListRows * kRow;
    for (const TDetailField& field : ReaderPortFields()) {
        const std::size_t made = controls_.size();
        row += LayOutField(group, field, row);
        portEditors_.push_back(std::move(editors_.back()));
        editors_.pop_back();
        for (std::size_t i = made; i < controls_.size(); ++i) portControls_.push_back(controls_[i].get());
    }
}

bool TfrmDetails::TakeReader() {
    TVelorinSettings& reader = readers_[picked_];
    std::string refusal;
    for (auto& [field, editor] : editors_) {
        if (!ReaderKey(KeyOf(*field))) continue;
        const std::optional<TStoredValue> value = editor->Take(refusal);
        if (!value) {
            ShowRefusal(refusal);
            return false;
        }
        SetDetailValue(*field, *value, reader);
    }
    if (picked_ != 0) {
        for (auto& [field, editor] : portEditors_) {
            const std::optional<TStoredValue> value = editor->Take(refusal);
            if (!value) {
                ShowRefusal(refusal);
                return false;
            }
            SetDetailValue(*field, *value, reader);
        }
    }
    if (reader.Shaping.Rules != rules_) {
        reader.Shaping.Rules = rules_;
        reader.Shaping.RuleAfterGap = 0;  // the file will hold the list as it is shown
    }
    return true;
}

void TfrmDetails::ShowReader() {
    const TVelorinSettings& reader = readers_[picked_];
    offeredPorts_ = OfferedPorts(presentPorts_, readers_, picked_);
    for (auto& [field, editor] : editors_) {
        if (ReaderKey(KeyOf(*field))) editor->Show(DetailValue(*field, reader));
    }
    for (auto& [field, editor] : portEditors_) editor->Show(DetailValue(*field, reader));
    for (plat::TControl* control : portControls_) control->SetEnabled(picked_ != 0);
    readerList_->Clear();
    for (const TVelorinSettings& each : readers_) readerList_->Add(ReaderLine(each));
    readerList_->SetItemIndex(static_cast<int>(picked_));
    rules_ = reader.Shaping.Rules;
    CheckRules();  // in the picked reader's notation, shown above
    ShowRules(-1);
}

void TfrmDetails::PickReader(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= readers_.size() || static_cast<std::size_t>(index) == picked_) return;
    if (!TakeReader()) {
        readerList_->SetItemIndex(static_cast<int>(picked_));
        return;
    }
    picked_ = static_cast<std::size_t>(index);
    ShowReader();
}

void TfrmDetails::AddReader() {
    const std::optional<int> number = NextReaderNumber(readers_);
    if (!number) return ShowRefusal("リーダーは " + std::to_string(kMostReaders) + " 台までです。");
    const std::optional<std::int32_t> port = FreePort(presentPorts_, readers_);
    if (!port) return ShowRefusal("ほかのリーダーが使っていないポートがありません。");
    if (!TakeReader()) return;
    TVelorinSettings added;
    added.ReaderNumber = *number;
    added.PortNo = *port;
    const auto at = std::find_if(readers_.begin() + 1, readers_.end(),
                                 [&](const TVelorinSettings& each) { return each.ReaderNumber > *number; });
    const auto inserted = readers_.insert(at, added);  // may move the list: begin() after it
    picked_ = static_cast<std::size_t>(inserted - readers_.begin());
    ShowReader();
}

void TfrmDetails::RemoveReader() {
    if (picked_ == 0) return ShowRefusal("リーダー1 は削除できません。設定画面のポートを使います。");
    readers_.erase(readers_.begin() + static_cast<std::ptrdiff_t>(picked_));
    picked_ = 0;
    ShowReader();
}

void TfrmDetails::ShowRules(int selected) {
    ruleList_->Clear();
    for (const TReplaceRuleText& rule : rules_) ruleList_->Add(RuleLine({ToUtf8(rule.Find), ToUtf8(rule.Type)}));
    ruleList_->SetItemIndex(selected);
    ShowSample();
}

void TfrmDetails::ShowRule(std::size_t at) {
    const int index = static_cast<int>(at);
    if (index < ruleList_->Count()) ruleList_->Delete(index);
    ruleList_->Insert(index, RuleLine({ToUtf8(rules_[at].Find), ToUtf8(rules_[at].Type)}));
}

bool TfrmDetails::PageNotation() {
    const std::optional<TStoredValue> notation = notationEditor_ ? notationEditor_->Peek() : std::nullopt;
    return !notation || notation->Number != 0;
}

void TfrmDetails::CheckRules() {
    const bool notation = PageNotation();
    usedRules_.clear();
    for (std::size_t i = 0; i < rules_.size(); ++i) {
        usedRules_.push_back(CheckRule(rules_[i], static_cast<int>(i) + 1, notation).Used);
    }
}

// A rule from the two boxes, added at the end or in place of the one picked; one the start-up
// check would not use is refused with its line and never enters the list. Only that rule is
// checked and only its item is shown anew: a list of a thousand costs what a list of one does.
void TfrmDetails::PutRule(bool asNew) {
    const int picked = ruleList_->ItemIndex();
    if (!asNew && (picked < 0 || picked >= static_cast<int>(rules_.size()))) {
        return ShowRefusal("変更する規則をリストで選んでください。");
    }
    const std::optional<std::string> find = AnsiOf(*findBox_);
    const std::optional<std::string> type = AnsiOf(*typeBox_);
    if (!find || !type) {
        PointAt(find ? *typeBox_ : *findBox_);
        return ShowRefusal("置き換えに Shift-JIS で書けない文字があります。");
    }
    const std::size_t at = asNew ? rules_.size() : static_cast<std::size_t>(picked);
    const TReplaceRuleText rule{*find, *type};
    const TRuleCheck check = CheckRule(rule, static_cast<int>(at) + 1, PageNotation(), ToUtf8);
    if (!check.Refused.empty()) {
        // The list's own rules were taken before; a refusal of one of them is shown at OK.
        PointAt(check.Refused.front().find("] Find") != std::string::npos ? *findBox_ : *typeBox_);
        return ShowRefusal(check.Refused.front());
    }
    if (asNew) {
        rules_.push_back(rule);
        usedRules_.push_back(check.Used);
    } else {
        rules_[at] = rule;
        usedRules_[at] = check.Used;
    }
    ShowRule(at);
    ruleList_->SetItemIndex(static_cast<int>(at));
    ShowSample();
}

void TfrmDetails::MoveRule(int by) {
    const int picked = ruleList_->ItemIndex();
    const int to = picked + by;
    if (picked < 0 || to < 0 || to >= static_cast<int>(rules_.size())) return;
    std::swap(rules_[static_cast<std::size_t>(picked)], rules_[static_cast<std::size_t>(to)]);
    std::swap(usedRules_[static_cast<std::size_t>(picked)], usedRules_[static_cast<std::size_t>(to)]);
    ShowRule(static_cast<std::size_t>(picked));
    ShowRule(static_cast<std::size_t>(to));
    ruleList_->SetItemIndex(to);
    ShowSample();
}

// The sample as the page's values would type it now, before anything reaches a target.
void TfrmDetails::ShowSample() {
    if (!sampleBox_ || !sampleKeys_) return;  // still being laid out
    TVelorinSettings shown = readers_.empty() ? settings_ : readers_[picked_];
    for (auto& [field, editor] : editors_) {
        if (const std::optional<TStoredValue> value = editor->Peek()) SetDetailValue(*field, *value, shown);
    }
    // The rules as checked when they changed: only Prefix and Suffix are checked here.
    shown.Shaping.Rules.clear();
    shown.Shaping.RuleAfterGap = 0;
    TScanShaping shaping = CheckShaping(shown).Shaping;
    for (const std::optional<TReplaceRule>& rule : usedRules_) {
        if (rule) shaping.Rules.push_back(*rule);
    }
    const std::optional<std::string> sample = AnsiOf(*sampleBox_);
    sampleKeys_->SetText(sample ? SampleKeys(*sample, shaping, ToUtf8) : "Shift-JIS で書けない文字があります");
}

bool TfrmDetails::TakeScan(std::string_view bytes, bool beginsScan, bool utf8) {
    if (!sampleBox_ || !sampleBox_->Focused()) return false;
    // Escapes touch no byte of 0x80 or above, so a UTF-8 scan's characters stay as they are.
    const std::string sample = utf8 ? SampleText(bytes) : ToUtf8(SampleText(bytes));
    const std::string text = (beginsScan ? std::string() : sampleBox_->Text()) + sample;
    sampleBox_->SetText(text);
    const auto end = static_cast<WPARAM>(plat::Utf8ToWide(text).size());
    ::SendMessageW(sampleBox_->Handle(), EM_SETSEL, end, static_cast<LPARAM>(end));
    return true;
}

void TfrmDetails::OkClick() {
    const auto refusedRule = std::find(usedRules_.begin(), usedRules_.end(), std::nullopt);
    if (refusedRule != usedRules_.end()) {
        const auto index = static_cast<std::size_t>(refusedRule - usedRules_.begin());
        ruleList_->SetItemIndex(static_cast<int>(index));
        ruleList_->SetFocus();
        return ShowRefusal(RefuseRule(rules_, index, ToUtf8, PageNotation())->Message);
    }
    if (!TakeReader()) return;
    // Reader 1's values and the shared ones; readers 2 … as the list holds them.
    TVelorinSettings taken = readers_.front();
    for (auto& [field, editor] : editors_) {
        if (ReaderKey(KeyOf(*field))) continue;
        std::string refusal;
        const std::optional<TStoredValue> value = editor->Take(refusal);
        if (!value) {
            ShowRefusal(refusal);
            return;
        }
        SetDetailValue(*field, *value, taken);
    }
    // A journal folder is made, or opened, now: one that cannot be written is refused here like
    // any other bad value, not found out later by the tray's tooltip.
    if (folderBox_ && taken.Journal.On && (taken.Journal != settings_.Journal || !settings_.Journal.On)) {
        const std::optional<std::string> folder = JournalFolderPath(iniFolder_, plat::AnsiToUtf8(taken.Journal.Folder));
        if (folder && !MakeWritableJournalFolder(plat::Utf8ToWide(*folder))) {
            PointAt(*folderBox_);
            return ShowRefusal(FolderNotWritableRefusal(folderBox_->Text(), *folder));
        }
    }
    // Each reader's rules went in with TakeReader (the picked one's) or when another was picked.
    taken.OtherReaders.assign(readers_.begin() + 1, readers_.end());
    settings_ = taken;
    SetModalResult(plat::TModalResult::mrOK);
}

std::optional<TVelorinSettings> TfrmDetails::Run() {
    if (ShowModal() != plat::TModalResult::mrOK) return std::nullopt;
    return settings_;
}

LRESULT TfrmDetails::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Enter and Esc, as the dialog manager gives them to the page itself.
    if (message == WM_COMMAND && lParam == 0) {
        if (LOWORD(wParam) == IDOK) {
            OkClick();
            return 0;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            SetModalResult(plat::TModalResult::mrCancel);
            return 0;
        }
    }
    return plat::TForm::WndProc(message, wParam, lParam);
}

}  // namespace velorin
