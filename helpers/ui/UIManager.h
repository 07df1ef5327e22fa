// The UI manager: creates UI elements from templates under one parent, stacks them by layer,
// opens, closes and destroys them, makes the elements below a modal one non-interactable, counts
// open pop-ups to show one shared black background, opens and closes message boxes, starts the
// privacy flow and removes scene-bound elements when the active scene changes.
// The game's manager derives from it and calls the base frame step first.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Services.h"
#include "engine/core/Signal.h"
#include "engine/core/Template.h"
#include "engine/ui/Canvas.h"
#include "helpers/events/MessageBoxResponse.h"
#include "helpers/ui/UIElement.h"
#include "helpers/ui/UILifeTime.h"
#include "helpers/ui/UIMessageBox.h"
#include "helpers/ui/UISafeArea.h"

#include <any>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace Helpers
{

class IPrivacyPolicySaveData;
class IPrivacyPolicyIsIngame; // the privacy window's view of the game (privacy consent)

class UIManager : public Engine::Behaviour
{
public:
    static UIManager* InstanceBase() { return Engine::Services::Get<UIManager>(); }

    // Becomes the instance, takes the canvas on its own object, picks the parent of elements
    // (the safe-area child when set, else the canvas), records the layers and starts the
    // privacy flow.
    virtual void Init(IPrivacyPolicySaveData* privacyPolicySaveData,
                      IPrivacyPolicyIsIngame* privacyPolicyIsIngame, int messageBoxLayer,
                      int popupWindowLayer, int blackBackgroundLayer, int debugUILayer,
                      int privacyPolicyLayer);

    // Opens the single element of that template, re-using it (and replaying its opening) when
    // it exists.
    UIElement* ActivateUniqueUIElement(const Engine::Template& elementTemplate, UILifeTime lifeTime,
                                       bool bSetOtherElementsNonInteractable, int layer);
    // A new element at the template's anchored position, or at the given one.
    UIElement* AddUIElement(const Engine::Template& elementTemplate, UILifeTime lifeTime,
                            bool bSetOtherElementsNonInteractable, int layer);
    UIElement* AddUIElement(const Engine::Template& elementTemplate, UILifeTime lifeTime,
                            Engine::Vec3 anchoredPosition, bool bSetOtherElementsNonInteractable, int layer);
    template <class T>
    T* ActivateUnique(const Engine::Template& t, UILifeTime lifeTime, bool setOthersNonInteractable,
                      int layer)
    {
        return dynamic_cast<T*>(ActivateUniqueUIElement(t, lifeTime, setOthersNonInteractable, layer));
    }
    template <class T>
    T* Add(const Engine::Template& t, UILifeTime lifeTime, bool setOthersNonInteractable, int layer)
    {
        return dynamic_cast<T*>(AddUIElement(t, lifeTime, setOthersNonInteractable, layer));
    }

    // The element registered under that template name, unless it was removed.
    UIElement* GetUIElement(const std::string& name) const;
    // Closes it and deactivates it when closed (nothing for an inactive or closing element).
    virtual void DeactivateUIElement(UIElement* element);
    // Closes it and destroys it when closed (nothing for a removed element).
    virtual void RemoveUIElement(UIElement* element);
    // Deactivates unique elements, removes the others.
    void CloseUIElement(UIElement* element);
    void CloseAllUIElements(int layer, std::span<UIElement* const> ignoreElements = {});
    std::vector<UIElement*> GetAllUIElements(int layer,
                                             std::span<UIElement* const> ignoreElements = {}) const;

    // A message box on the message-box layer above everything, the elements below made
    // non-interactable; queues the opening MessageBoxEvent.
    virtual UIMessageBox* OpenMessageBox(const std::string& title, const std::string& message,
                                         int responseMask, MessageBoxResponse backButtonResponse,
                                         OnMessageBoxCallback callback, std::any userData = {},
                                         bool isError = false);
    // Removes the box and queues the closing MessageBoxEvent; nothing for a box already removed.
    virtual void CloseMessageBox(UIMessageBox* messageBox);

    // The privacy window as a unique permanent element on the privacy layer.
    UIElement* ShowPrivacyPolicy(bool forceShow);
    bool IsPrivacyPolicyWindowActive() const;

    Engine::Canvas* Canvas() const { return m_canvas.Get(); }
    int NumOpenMessageBoxes() const { return m_numOpenMessageBoxes; }
    bool IsPrivacyPolicyDone() const { return m_isPrivacyPolicyDone; }
    int PopupWindowCount() const { return m_popupWindowCount; }
    Engine::Transform* ParentOfElements() const { return m_parentOfElements.Get(); }
    UIEmptyElement* BlackBackground() const { return m_blackBackground.Get(); }

    void SetBlackBackgroundTemplate(std::shared_ptr<Engine::Template> t)
    {
        m_blackBackgroundTemplate = Engine::AssetRef<Engine::Template>(std::move(t));
    }
    void SetMessageBoxTemplate(std::shared_ptr<Engine::Template> t)
    {
        m_messageBoxTemplate = Engine::AssetRef<Engine::Template>(std::move(t));
    }
    void SetPrivacyPolicyTemplates(std::shared_ptr<Engine::Template> window,
                                   std::shared_ptr<Engine::Template> banner)
    {
        m_privacyPolicyTemplate = Engine::AssetRef<Engine::Template>(std::move(window));
        m_privacyPolicyBannerTemplate = Engine::AssetRef<Engine::Template>(std::move(banner));
    }

    void OnUpdate() override;
    void OnDestroy() override;

    void Fields(Engine::FieldVisitor& f) override
    {
        f("m_messageBoxTemplate", m_messageBoxTemplate);
        f("m_privacyPolicyTemplate", m_privacyPolicyTemplate);
        f("m_privacyPolicyBannerTemplate", m_privacyPolicyBannerTemplate);
        f("m_blackBackgroundTemplate", m_blackBackgroundTemplate);
        f("m_safeAreaChild", m_safeAreaChild);
    }

protected:
    virtual void OnActiveSceneChanged();
    virtual void RemoveInternal(UIElement* element, FinalAction finalAction);
    // Called after every unique activation; `justAdded` when the element was made by this call.
    virtual void OnUniqueElementActivated(UIElement* element, UILifeTime lifeTime, bool justAdded);
    virtual UIElement* AddUIElementInternal(const Engine::Template& elementTemplate, UILifeTime lifeTime,
                                            const Engine::Vec3* anchoredPosition,
                                            bool bSetOtherElementsNonInteractable, int layer, bool isUnique);
    // Pop-up count and black background.
    virtual void OnElementStateChanged(UIElement* element, bool isOpening);
    // Hooks of the privacy flow: hand the window and the banner their data. The base does nothing
    // but remember them; a single-state window needs no banner.
    virtual void OnPrivacyPolicyShown(UIElement* window, bool forceShow);
    virtual void OnPrivacyPolicyBannerAdded(UIElement* banner);
    virtual bool IsSingleStatePrivacyWindow(UIElement* window) const;

    void SortSiblings(UIElement* newElement);
    void SetElementsNonInteractable(UIElement* newElement, int end);
    // Managed children of the parent of elements that carry an element, in sibling order.
    std::vector<UIElement*> ManagedElements() const;
    // Erases the registry entry of `name` only when it is this very element.
    void Unregister(const std::string& name, const UIElement* element);

    Engine::Ref<Engine::Canvas> m_canvas;
    int m_numOpenMessageBoxes = 0;
    bool m_isPrivacyPolicyDone = false;
    int m_popupWindowCount = 0;
    Engine::AssetRef<Engine::Template> m_messageBoxTemplate;
    Engine::AssetRef<Engine::Template> m_privacyPolicyTemplate;
    Engine::AssetRef<Engine::Template> m_privacyPolicyBannerTemplate;
    Engine::AssetRef<Engine::Template> m_blackBackgroundTemplate;
    Engine::Ref<UISafeArea> m_safeAreaChild;
    Engine::Ref<Engine::Transform> m_parentOfElements;
    // Inactive holder: copies are built here so that their enable step sees the element's name.
    Engine::Ref<Engine::GameObject> m_staging;
    std::map<std::string, Engine::Ref<UIElement>> m_elementMap; // first copy of each template name
    Engine::Ref<UIEmptyElement> m_blackBackground;
    Engine::Ref<UIElement> m_privacyPolicy;
    Engine::Ref<UIElement> m_privacyPolicyBanner;
    int m_startChildIndex = 0; // children the parent already had at Init; never managed
    int m_messageBoxLayer = 0;
    int m_popupWindowLayer = 0;
    int m_blackBackgroundLayer = 0;
    int m_privacyPolicyLayer = 0;
    int m_debugUILayer = 0;
    IPrivacyPolicySaveData* m_privacyPolicySaveData = nullptr; // owned by the game manager
    IPrivacyPolicyIsIngame* m_privacyPolicyIsIngame = nullptr; // owned by the game UI manager
    Engine::Subscription m_sceneChanged;                       // goes with this manager
};

} // namespace Helpers
