#pragma once
// The named component every engine component and back-end derives from.
#include <QString>

class TComponent {
public:
    explicit TComponent(TComponent* owner = nullptr) : Owner(owner) {}
    virtual ~TComponent() = default;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    QString Name;
    TComponent* Owner;
};
