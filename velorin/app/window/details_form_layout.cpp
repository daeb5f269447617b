// TfrmDetails's layout: its controls made from the page's list, group under group, and their
// events wired.
#include "velorin/app/window/details_form.h"

#include "platform/check_box.h"
#include "platform/edit.h"
#include "platform/group_box.h"
#include "platform/list_box.h"
#include "platform/radio_button.h"
#include "platform/path_text.h"
#include "platform/shell_open.h"
#include "platform/text.h"
#include "velorin/app/journal/journal_settings.h"
#include "velorin/app/journal/journal_win.h"
#include "velorin/app/window/details_editors.h"
#include "velorin/app/window/folder_picker_win.h"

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
      iniFolder_(plat::FolderOf(plat::AnsiToUtf8(iniPath))),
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
        editor = CheckEditor(box);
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
        editor = ChoiceEditor(std::move(buttons));
        break;
    }
    case TDetailKind::dkNumber: {
        plat::TEdit& box = Make<plat::TEdit>(
            {.left = kControlLeft, .top = top, .width = 60, .height = 21, .parent = &group}, plat::TEditKind::ekNumbers, 9);
        label(RangeText(field).c_str(), kControlLeft + 66, top);
        editor = NumberEditor(field, box);
        break;
    }
    case TDetailKind::dkText: {
        plat::TEdit& box = Make<plat::TEdit>(
            {.left = kControlLeft, .top = top, .width = kControlWidth, .height = 21, .parent = &group});
        editor = TextEditor(field, box, iniFolder_);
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
            editor = ListEditor(list, field.Kind == TDetailKind::dkNumberList);
        } else {
            editor = PortEditor(list, offeredPorts_);
        }
        break;
    }
    case TDetailKind::dkShown: {
        plat::TEdit& box = Make<plat::TEdit>(
            {.left = kControlLeft, .top = top, .width = kControlWidth, .height = 21, .parent = &group},
            plat::TEditKind::ekReadOnly);
        editor = ShownEditor(box);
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
        findBox_->SetText(plat::AnsiToUtf8(rules_[static_cast<std::size_t>(picked)].Find));
        typeBox_->SetText(plat::AnsiToUtf8(rules_[static_cast<std::size_t>(picked)].Type));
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

}  // namespace velorin
