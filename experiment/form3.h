#pragma once

// The setup dialog Form3: subject number and the experiment's settings. It stays loaded and hidden
// after "OK"; the trial window reads Random, match, Form_random and S_no_view later.
//
// The dialog is left only through "OK": Escape, the window manager's close and Enter in a text box
// do nothing. "OK" first checks everything that would spoil the run later (subject text, counts,
// seconds, views, pictures, a stored data.txt) and refuses with one message, writing nothing and
// making no folder; only then does it make the subject folder and write the members.

#include <QDialog>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::ink {
class InkPicture;
}

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrin::experiment {

struct TrialWindowState;
struct StimulusWindowState;

// The most stimuli and the most forms: a trial order holds 101 entries.
inline constexpr int kMostCount = 101;
// The longest timed view in whole seconds: ten ticks a second must fit in 16 bits.
inline constexpr int kMostViewSeconds = 3276;

// Why the content of a data.txt cannot be resumed with stim_count and form_no (highest indices,
// -1 for none), as a sentence that follows the file's name ("holds 6 numbers, but ..."); nothing
// when it fits: exactly stim_count + form_no + 4 whole 16-bit numbers, each order with entries a
// permutation of 0 to its highest index, and the next position after such an order from 0 to its
// number of entries. Numbers are read as the input statement reads them: separated by spaces,
// commas and line ends.
std::optional<std::string> subjectStateMismatch(std::string_view data, std::int16_t stim_count,
                                                std::int16_t form_no);

class Form3 : public QDialog {
    Q_OBJECT
public:
    // The dialog writes its settings straight into the members of the trial window (form1) and the
    // stimulus window (form2), and turns on the canvas's cursor-button-up interest. canvas may be
    // null (then only the member is written).
    Form3(TrialWindowState& form1, StimulusWindowState& form2, ink::InkPicture* canvas,
          QWidget* parent = nullptr);
    ~Form3() override;

    void init_setup_dialog();
    void enable_view_seconds();
    void interlock_match();
    void interlock_form_random();
    void accept_setup();

    // Does nothing: the dialog has no cancel.
    void reject() override;
    // Only QDialog::Accepted ends the dialog.
    void done(int r) override;

    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;        // subject number
    QCheckBox* match = nullptr;        // "Match"
    QLabel* Label3 = nullptr;
    QLineEdit* no_stim = nullptr;      // number of stimuli
    QCheckBox* Random = nullptr;       // "Random" (stimuli)
    QLabel* Label4 = nullptr;
    QLineEdit* no_form = nullptr;      // number of forms
    QCheckBox* Form_random = nullptr;  // "Random" (forms)
    QCheckBox* Save_strk = nullptr;    // "Save Stroke"
    QCheckBox* Check1 = nullptr;       // "Timed Stimulus"
    QLineEdit* Text2 = nullptr;        // seconds of a timed view
    QLabel* Label2 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* S_no_view = nullptr;    // maximum views per stimulus
    QPushButton* Command1 = nullptr;   // "OK"

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TrialWindowState& m_form1;
    StimulusWindowState& m_form2;
    ink::InkPicture* m_canvas;
};

}  // namespace tavrin::experiment
