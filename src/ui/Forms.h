#pragma once

#include <QCheckBox>
#include <QColor>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QString>
#include <QWidget>

#include <climits>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// A small form layer in the manner of the window framework the program was designed on: a
// window's components in creation order, addressable by index; graphic controls (shapes and
// labels) painted on the window's own surface in creation order and hit-tested topmost first;
// windowed controls as ordinary Qt widgets lying above that surface.

class TForm;

// Anything a form owns, in the form's component list.
class TComponent
{
public:
    enum class TKind { Component, Shape, Label, Widget };

    TComponent(TForm* owner, TKind kind);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TForm* Owner() const { return FormOwner; }
    // Kind tag, so walks over tens of thousands of labels need no dynamic_cast.
    TKind Kind() const { return ComponentKind; }
    // Position in the owner's component list.
    int ComponentIndex() const;

private:
    friend class TForm;
    TForm* FormOwner;
    TKind ComponentKind;
};

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

class TGraphicControl;
// Sender, button, modifier keys, and the pointer in the control's own coordinates.
using TMouseEvent = std::function<void(
    TGraphicControl* sender, TMouseButton button, Qt::KeyboardModifiers shift, int x, int y)>;
using TMouseMoveEvent
    = std::function<void(TGraphicControl* sender, Qt::KeyboardModifiers shift, int x, int y)>;

// A control without a window of its own, drawn on the form's surface.
class TGraphicControl : public TComponent
{
public:
    TGraphicControl(TForm* owner, TKind kind);
    ~TGraphicControl() override;

    int Left() const { return Bounds.left() + *Shift; }
    int Top() const { return Bounds.top(); }
    int Width() const { return Bounds.width(); }
    int Height() const { return Bounds.height(); }
    QRect BoundsRect() const { return Bounds.translated(*Shift, 0); }
    void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
    void SetBounds(int left, int top, int width, int height);

    // Order of creation on the form: later controls paint over earlier ones.
    uint64_t Sequence() const { return CreationSequence; }

    virtual void Paint(QPainter& painter) const = 0;
    // Whether Paint covers every pixel of the bounds.
    virtual bool Opaque() const { return false; }

    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;

protected:
    void Invalidate() const;

private:
    friend class TForm;
    // Labels keep their bounds before the form's shared label shift (TForm::ShiftLabels).
    QRect Bounds;
    const int* Shift;
    uint64_t CreationSequence;
};

// A rectangle with a pen and a brush.
class TShape : public TGraphicControl
{
public:
    explicit TShape(TForm* owner);
    void Paint(QPainter& painter) const override;
    bool Opaque() const override;
    void SetBrushColor(QColor color);
    void SetPenColor(QColor color);
    QColor BrushColor() const { return Brush; }
    QColor PenColor() const { return Pen; }

private:
    QColor Brush = Qt::white;
    QColor Pen = Qt::black;
};

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// Text on an opaque background; its size is set by hand (no auto-size).
class TLabel : public TGraphicControl
{
public:
    // A label with its whole look given at once, so making one costs a single repaint.
    TLabel(TForm* owner, const QRect& bounds, const QString& caption, QColor color,
        QColor fontColor, TAlignment alignment);
    void Paint(QPainter& painter) const override;
    QString Caption() const { return Text; }
    void SetCaption(const QString& caption);
    QColor Color() const { return Background; }
    QColor FontColor() const { return Foreground; }
    TAlignment Alignment() const { return Align; }

private:
    void DrawFace(QPainter& painter, const QRect& r) const;
    QString Text;
    QColor Background = Qt::lightGray;
    QColor Foreground = Qt::black;
    TAlignment Align = TAlignment::taLeftJustify;
};

// A component that is a Qt widget of its own (buttons, edit boxes, panels...).
template <typename W> class TWinControl : public W, public TComponent
{
public:
    TWinControl(TForm* owner, QWidget* parent);
    void SetBounds(int left, int top, int width, int height)
    {
        W::setGeometry(left, top, width, height);
    }
};

using TButton = TWinControl<QPushButton>;
using TPanel = TWinControl<QWidget>;
using TScrollBarBase = TWinControl<QScrollBar>;
using TStatusBar = TWinControl<QStatusBar>;
using TCheckBox = TWinControl<QCheckBox>;
using TSpinEdit = TWinControl<QSpinBox>;
// A text in a window of its own; not a label of the surface.
using TStaticText = TWinControl<QLabel>;

// A one-line edit box whose OnExit fires when the focus moves to another control of the window
// (not when the whole window loses the focus, as it does while a message box is open).
class TEdit : public TWinControl<QLineEdit>
{
public:
    TEdit(TForm* owner, QWidget* parent);
    std::function<void()> OnExit;

protected:
    void focusOutEvent(QFocusEvent* event) override;
};

// A multi-line plain-text box without word wrap.
class TRichEdit : public TWinControl<QPlainTextEdit>
{
public:
    TRichEdit(TForm* owner, QWidget* parent);
    // The text the user sees, in UTF-8, one line feed between lines.
    std::string Text() const;
};

// A horizontal scroll bar whose change handler can be detached and attached again; it fires
// only when the position really changes.
class TScrollBar : public TScrollBarBase
{
public:
    TScrollBar(TForm* owner, QWidget* parent);
    int Position() const { return value(); }
    void SetPosition(int position) { setValue(position); }
    int Max() const { return maximum(); }
    void SetMax(int max) { setMaximum(max); }
    std::function<void()> OnChange;
};

// A file dialog component: Execute shows it modally and leaves the chosen name in FileName.
class TFileDialog : public TComponent
{
public:
    TFileDialog(TForm* owner, QFileDialog::AcceptMode mode);
    bool Execute();

    QString DefaultExt;
    QString Filter;
    QString FileName;
    bool OverwritePrompt = false;

    // Called with the dialog just before it is shown; tests use it to fill it in.
    static inline std::function<void(QFileDialog&)> BeforeShow;

private:
    QFileDialog::AcceptMode Mode;
};

// A component that only holds pictures.
class TImageList : public TComponent
{
public:
    explicit TImageList(TForm* owner);
    std::vector<QPixmap> Images;
};

// The form's drawing surface: the client area. Paints the graphic controls and hands them
// their mouse events.
class TFormSurface : public QWidget
{
public:
    explicit TFormSurface(TForm* form);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    TForm* Form;
};

// A window with a component list.
class TForm : public QMainWindow
{
public:
    TForm();
    ~TForm() override;

    int ComponentCount() const { return static_cast<int>(Components.size()); }
    TComponent* Component(int index) const { return Components[static_cast<size_t>(index)]; }
    int IndexOf(const TComponent* component) const;
    // Destroys a component the form owns (graphic controls and plain components).
    void DestroyComponent(TComponent* component);

    // The client area, where graphic controls are drawn and windowed controls live.
    TFormSurface* Surface() const { return ClientArea; }
    void SetClientSize(int width, int height);
    // Repaints a rectangle of the client area.
    void InvalidateRect(const QRect& rect) const;
    // Between these, repaints gather into one rectangle, repainted at the end: creating,
    // moving or destroying thousands of labels asks for one repaint, not thousands.
    void BeginUpdate() { ++BatchDepth; }
    void EndUpdate();

    // The graphic control at a point of the client area, topmost first; nullptr if none.
    TGraphicControl* ControlAt(QPoint point) const;

    // Moves every label dx pixels sideways at once, and repaints the band they lie in.
    void ShiftLabels(int dx);

    // Paints the visible graphic controls that meet area, in creation order.
    void PaintControls(QPainter& painter, const QRect& area) const;

    // A press on the surface where no control takes it (no label there), and the wheel turned
    // over the surface; points in client coordinates, the wheel's turn in eighths of a degree.
    std::function<void(TMouseButton button, QPoint point)> OnSurfaceMouseDown;
    std::function<void(QPoint point, QPoint angleDelta)> OnSurfaceWheel;

private:
    friend class TComponent;
    friend class TGraphicControl;
    friend class TFormSurface;
    void Insert(TComponent* component);
    void Remove(TComponent* component);

    // Labels are found by where they lie, so painting and hit-testing touch only the few in
    // view, not every label of a long song. Each label is listed in every bucket of
    // BucketWidth pixels (before the shift) that its bounds reach into.
    static constexpr int BucketWidth = 256;
    void IndexLabel(TGraphicControl* label, const QRect& bounds, bool add);
    // Graphic controls meeting area, in creation order.
    std::vector<TGraphicControl*> ControlsIn(const QRect& area) const;
    void NoteLabelBand(const QRect& bounds);

    std::vector<TComponent*> Components;
    TFormSurface* ClientArea;
    TGraphicControl* Captured = nullptr;
    bool Destroying = false;
    int BatchDepth = 0;
    mutable QRect BatchDirty;
    uint64_t NextSequence = 0;
    int LabelShift = 0;
    // Shapes and other graphic controls that are not labels: few, always considered.
    std::vector<TGraphicControl*> Unindexed;
    std::unordered_map<int, std::vector<TGraphicControl*>> Buckets;
    // Rows between which labels have been placed since the last label was destroyed.
    int LabelBandTop = INT_MAX;
    int LabelBandBottom = INT_MIN;
    int LabelCount = 0;
};

// Gathers the repaints of a block of work into one (TForm::BeginUpdate).
class TUpdateBatch
{
public:
    explicit TUpdateBatch(TForm* form)
        : Form(form)
    {
        Form->BeginUpdate();
    }
    ~TUpdateBatch() { Form->EndUpdate(); }
    TUpdateBatch(const TUpdateBatch&) = delete;
    TUpdateBatch& operator=(const TUpdateBatch&) = delete;

private:
    TForm* Form;
};

// The application object: its title captions the standard error box.
class TApplication
{
public:
    QString Title;
    QWidget* MainForm = nullptr;

    // Runs a handler; an exception that leaves it is shown in the standard error box and the
    // program goes on. Exceptions never cross Qt's event loop.
    void Dispatch(const std::function<void()>& handler) const;
    // The standard error box: the title as caption, a stop icon, OK, and the message with a
    // full stop added when its last character comes after ".".
    void ShowException(const std::exception& error) const;
    static QString ErrorBoxText(const QString& message);
};

// The one application object.
TApplication& Application();
