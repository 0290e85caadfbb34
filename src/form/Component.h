#pragma once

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
