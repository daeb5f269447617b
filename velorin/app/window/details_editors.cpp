#include "velorin/app/window/details_editors.h"

#include "platform/dialogs.h"
#include "platform/text.h"

#include <optional>
#include <utility>

namespace velorin {

namespace {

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
        const std::optional<std::string> ansi = plat::Utf8ToAnsiIfFits(text);
        if (!ansi) {
            refusal = NotInCodePageRefusal(field_);
        } else if (field_.Text == TDetailText::dtKeys) {
            refusal = RefuseKeys(field_, *ansi, [](std::string_view bytes) { return plat::AnsiToUtf8(bytes); });
        } else {
            refusal = RefuseText(field_, text, iniFolder_);
        }
        if (!refusal.empty()) {
            PointAt(box_);
            return std::nullopt;
        }
        return TStoredValue{0, *ansi};
    }
    std::optional<TStoredValue> Peek() override {
        const std::optional<std::string> ansi = plat::Utf8ToAnsiIfFits(box_.Text());
        if (!ansi) return std::nullopt;
        return TStoredValue{0, *ansi};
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

}  // namespace

std::unique_ptr<TfrmDetails::TFieldEditor> CheckEditor(plat::TCheckBox& box) {
    return std::make_unique<TCheckEditor>(box);
}

std::unique_ptr<TfrmDetails::TFieldEditor> ChoiceEditor(std::vector<plat::TRadioButton*> buttons) {
    return std::make_unique<TChoiceEditor>(std::move(buttons));
}

std::unique_ptr<TfrmDetails::TFieldEditor> NumberEditor(const TDetailField& field, plat::TEdit& box) {
    return std::make_unique<TNumberEditor>(field, box);
}

std::unique_ptr<TfrmDetails::TFieldEditor> ListEditor(plat::TComboBox& list, bool numbers) {
    return std::make_unique<TListEditor>(list, numbers);
}

std::unique_ptr<TfrmDetails::TFieldEditor> PortEditor(plat::TComboBox& list, const std::vector<std::int32_t>& offered) {
    return std::make_unique<TPortEditor>(list, offered);
}

std::unique_ptr<TfrmDetails::TFieldEditor> TextEditor(const TDetailField& field, plat::TEdit& box, const std::string& iniFolder) {
    return std::make_unique<TTextEditor>(field, box, iniFolder);
}

std::unique_ptr<TfrmDetails::TFieldEditor> ShownEditor(plat::TEdit& box) {
    return std::make_unique<TShownEditor>(box);
}

void ShowRefusal(const std::string& message) { plat::MessageDlg(message, plat::TMsgDlgType::mtWarning, plat::mbOK, 0); }

void PointAt(plat::TEdit& box) {
    box.SetFocus();
    box.SelectAll();
}

}  // namespace velorin
