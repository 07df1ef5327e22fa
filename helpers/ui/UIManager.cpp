// UIManager: element creation and registry, sibling order by layer, modal interactivity,
// pop-up count and black background, message boxes, privacy flow start and the scene sweep.
#include "helpers/ui/UIManager.h"

#include "engine/core/Application.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Registry.h"
#include "helpers/ads/AdMediationManager.h"
#include "helpers/events/EventManager.h"
#include "helpers/events/Events.h"
#include "helpers/save/SaveInterfaces.h"
#include "helpers/ui/UIWindow.h"

#include <algorithm>

namespace Helpers
{

TOLLBROOK_REGISTER_COMPONENT(Helpers::UIManager, "UIManager");

// Must run before elements are added, since it sets the parent and the staging object they need.
// The layers are stored ahead of the privacy flow because that flow already creates elements and
// counts pop-ups with them.
void UIManager::Init(IPrivacyPolicySaveData* privacyPolicySaveData,
                     IPrivacyPolicyIsIngame* privacyPolicyIsIngame, int messageBoxLayer, int popupWindowLayer,
                     int blackBackgroundLayer, int debugUILayer, int privacyPolicyLayer)
{
    Engine::Services::Set<UIManager>(this);
    m_canvas = gameObject()->GetComponent<Engine::Canvas>();
    if (UISafeArea* safeArea = m_safeAreaChild.Get())
    {
        m_parentOfElements = safeArea->transform();
    }
    else if (Engine::Canvas* canvas = m_canvas.Get())
    {
        m_parentOfElements = canvas->transform();
    }
    else
    {
        Engine::Log::Error("UIManager.Init: no canvas on '{0}'; elements go under its own object", name());
        m_parentOfElements = transform();
    }
    // Copies are instantiated under this inactive object so that their creation steps wait until
    // they are named and placed. It must exist before the children are counted below: when the
    // parent falls back to this object's own transform, staging is one of those children.
    if (!m_staging)
    {
        Engine::GameObject* staging = Engine::GameObject::Create("UIManager staging", transform());
        staging->SetActive(false);
        m_staging = staging;
    }

    // The callback captures this, so OnDestroy resets the subscription. The test keeps a repeated
    // Init from subscribing twice.
    if (!m_sceneChanged)
    {
        m_sceneChanged =
            Engine::Application::ActiveSceneChanged().Subscribe([this](int, int) { OnActiveSceneChanged(); });
    }

    // Children already under the parent are left out of sorting and interactivity. With two of
    // them, managed elements begin at sibling index 2.
    m_startChildIndex = m_parentOfElements->childCount();
    m_privacyPolicySaveData = privacyPolicySaveData;
    m_privacyPolicyIsIngame = privacyPolicyIsIngame;
    m_messageBoxLayer = messageBoxLayer;
    m_popupWindowLayer = popupWindowLayer;
    m_blackBackgroundLayer = blackBackgroundLayer;
    m_debugUILayer = debugUILayer;
    m_privacyPolicyLayer = privacyPolicyLayer;

    // Privacy flow.
    if (!m_privacyPolicyTemplate)
    {
        Engine::Log::Warning("No privacy policy prefab assigned!");
        m_isPrivacyPolicyDone = true;
        return;
    }
    // Both consents are needed, and null save data counts as no consent.
    const bool hasBothConsents = privacyPolicySaveData &&
                                 privacyPolicySaveData->HasUserConsentAdvertising() &&
                                 privacyPolicySaveData->HasUserConsentAnalytics();
    // On this path m_isPrivacyPolicyDone is not set here; OnUpdate sets it once the window is no
    // longer active.
    if (AdMediationManager::ShouldShowPrivacyPolicy() && !hasBothConsents)
    {
        UIElement* window = ShowPrivacyPolicy(false);
        if (m_privacyPolicyBannerTemplate)
        {
            UIElement* banner = AddUIElement(*m_privacyPolicyBannerTemplate.Get(), UILifeTime::Permanent,
                                             false, m_privacyPolicyLayer);
            m_privacyPolicyBanner = banner;
            if (banner)
            {
                OnPrivacyPolicyBannerAdded(banner);
            }
        }
        else if (!IsSingleStatePrivacyWindow(window))
        {
            Engine::Log::Error("No privacy policy banner prefab set.");
        }
        return;
    }
    m_isPrivacyPolicyDone = true;
}

// Relies on the privacy window being unique: closing it through CloseUIElement deactivates it
// without destroying it, so m_privacyPolicy still refers to it when its inactive state is noticed.
void UIManager::OnUpdate()
{
    if (!m_isPrivacyPolicyDone && m_privacyPolicy && !IsPrivacyPolicyWindowActive())
    {
        m_isPrivacyPolicyDone = true;
    }
}

void UIManager::OnDestroy()
{
    m_sceneChanged.Reset();
    Engine::Services::Clear<UIManager>(this);
}

// ---- creation ----------------------------------------------------------------------------

UIElement* UIManager::AddUIElementInternal(const Engine::Template& elementTemplate, UILifeTime lifeTime,
                                           const Engine::Vec3* anchoredPosition,
                                           bool bSetOtherElementsNonInteractable, int layer, bool isUnique)
{
    // Both references are empty until Init has run. This method does not touch the pop-up count;
    // its callers report the opening through OnElementStateChanged.
    Engine::Transform* parent = m_parentOfElements.Get();
    Engine::GameObject* staging = m_staging.Get();
    if (!parent || !staging)
    {
        Engine::Log::Error("UIManager: '{0}' added before Init", elementTemplate.Name());
        return nullptr;
    }
    Engine::GameObject* copy = Engine::Instantiate(elementTemplate, staging->transform());
    if (!copy)
    {
        return nullptr; // the template's errors are logged by Instantiate
    }
    UIElement* element = copy->GetComponent<UIElement>();
    if (!element)
    {
        Engine::Log::Error("UIManager: template '{0}' has no UI element on its root", elementTemplate.Name());
        Engine::Object::DestroyImmediate(copy);
        return nullptr;
    }
    const std::string& name = elementTemplate.Name();
    // Has to come before the move to the active parent, which runs the element's creation steps;
    // they can then read its name, layer and lifetime.
    element->Construct(name, lifeTime, layer, isUnique);
    auto* rect = element->rectTransform();
    if (rect && anchoredPosition)
    {
        rect->SetAnchoredPosition(Engine::Vec2(*anchoredPosition));
    }
    // Moving under the active parent (keeping the anchored position) runs the element's creation
    // and enable steps, named and placed: a window animator records this placement as its start.
    copy->transform()->SetParent(parent, /*worldPositionStays=*/false);
    // The registry holds one element per name. A second live copy of the same template is not
    // entered, so a lookup by name returns the first; an entry whose element is gone is replaced.
    // Testing find first keeps operator[] from inserting an empty entry.
    if (m_elementMap.find(name) == m_elementMap.end() || !m_elementMap[name])
    {
        m_elementMap[name] = element;
    }
    // Sorting comes first because the modal step below disables by sibling index and needs the
    // final one.
    SortSiblings(element);
    if (bSetOtherElementsNonInteractable)
    {
        SetElementsNonInteractable(element, element->transform()->GetSiblingIndex());
    }
    return element;
}

// Creates a new copy on each call, marked as not unique, so CloseUIElement will destroy it.
UIElement* UIManager::AddUIElement(const Engine::Template& elementTemplate, UILifeTime lifeTime,
                                   bool bSetOtherElementsNonInteractable, int layer)
{
    UIElement* element = AddUIElementInternal(elementTemplate, lifeTime, nullptr,
                                              bSetOtherElementsNonInteractable, layer, false);
    if (element)
    {
        OnElementStateChanged(element, true);
    }
    return element;
}

UIElement* UIManager::AddUIElement(const Engine::Template& elementTemplate, UILifeTime lifeTime,
                                   Engine::Vec3 anchoredPosition, bool bSetOtherElementsNonInteractable,
                                   int layer)
{
    UIElement* element = AddUIElementInternal(elementTemplate, lifeTime, &anchoredPosition,
                                              bSetOtherElementsNonInteractable, layer, false);
    if (element)
    {
        OnElementStateChanged(element, true);
    }
    return element;
}

// Shows the one element registered under the template's name, creating it if there is none. A
// deactivated element is still in the registry and is reused; one marked as removed is not found,
// so a new copy replaces it even while the old one is still closing.
UIElement* UIManager::ActivateUniqueUIElement(const Engine::Template& elementTemplate, UILifeTime lifeTime,
                                              bool bSetOtherElementsNonInteractable, int layer)
{
    UIElement* element = GetUIElement(elementTemplate.Name());
    const bool justAdded = element == nullptr;
    if (element)
    {
        // A closing element was already counted down, so it counts as not showing. Reopening a
        // visible pop-up leaves the count at 1; reopening a closed or closing one takes it from 0
        // to 1.
        const bool wasShowing =
            element->gameObject()->activeInHierarchy() && element->enabled() && !element->IsClosing();
        element->Construct(elementTemplate.Name(), lifeTime, layer, true);
        // Off and on again: a window replays its opening animation and its opening event.
        element->gameObject()->SetActive(false);
        element->gameObject()->SetActive(true);
        // Closing made the element non-interactable, so a reused one has to be switched back on.
        element->SetInteractable(true);
        if (!wasShowing)
        {
            OnElementStateChanged(element, true);
        }
    }
    else
    {
        element = AddUIElementInternal(elementTemplate, lifeTime, nullptr, bSetOtherElementsNonInteractable,
                                       layer, true);
        if (!element)
        {
            return nullptr;
        }
        OnElementStateChanged(element, true);
    }
    // Puts a reused element on top of its layer. Reporting the opening may also have inserted the
    // black background below, which shifts sibling indices, so the index is read afresh for the
    // modal step.
    SortSiblings(element);
    if (bSetOtherElementsNonInteractable)
    {
        SetElementsNonInteractable(element, element->transform()->GetSiblingIndex());
    }
    OnUniqueElementActivated(element, lifeTime, justAdded);
    return element;
}

void UIManager::OnUniqueElementActivated(UIElement*, UILifeTime, bool) {}

// Can return a deactivated element. One marked as removed gives null, even if its closing
// animation is still running.
UIElement* UIManager::GetUIElement(const std::string& name) const
{
    auto it = m_elementMap.find(name);
    if (it == m_elementMap.end())
    {
        return nullptr;
    }
    UIElement* element = it->second.Get();
    return element && !element->Removed() ? element : nullptr;
}

// ---- order and interactivity ---------------------------------------------------------------

std::vector<UIElement*> UIManager::ManagedElements() const
{
    // Returns a separate list in sibling order, so callers can reorder or close elements while
    // walking it.
    std::vector<UIElement*> out;
    const Engine::Transform* parent = m_parentOfElements.Get();
    if (!parent)
    {
        return out;
    }
    const auto& children = parent->Children();
    for (int i = m_startChildIndex; i < static_cast<int>(children.size()); ++i)
    {
        if (UIElement* element =
                children[static_cast<std::size_t>(i)]->gameObject()->GetComponent<UIElement>())
        {
            out.push_back(element);
        }
    }
    return out;
}

// Orders by layer and, within a layer, by the previous sibling order. If the layers are -2, 4, 4,
// 6 and the new element has layer 4, it lands fourth, just below the 6. With a start index of 2
// the five elements then take indices 2 to 6.
void UIManager::SortSiblings(UIElement* newElement)
{
    std::vector<UIElement*> elements = ManagedElements();
    for (UIElement* e : elements)
    {
        e->m_prevIndex = e->transform()->GetSiblingIndex();
    }
    std::stable_sort(elements.begin(), elements.end(),
                     [](const UIElement* a, const UIElement* b) {
                         return a->m_layer != b->m_layer ? a->m_layer < b->m_layer
                                                         : a->m_prevIndex < b->m_prevIndex;
                     });
    // The new (or re-activated) element goes on top of its own layer, below every higher one.
    auto self = std::find(elements.begin(), elements.end(), newElement);
    if (self != elements.end())
    {
        elements.erase(self);
        auto higher = std::find_if(elements.begin(), elements.end(),
                                   [&](const UIElement* e) { return e->m_layer > newElement->m_layer; });
        elements.insert(higher, newElement);
    }
    // Slots are filled from the lowest up, so each move leaves the slots already set undisturbed.
    for (std::size_t i = 0; i < elements.size(); ++i)
    {
        elements[i]->transform()->SetSiblingIndex(m_startChildIndex + static_cast<int>(i));
    }
}

// Disables the active elements below the sibling index given as end. The flag set on the new
// element is what RemoveInternal later reads to decide whether closing it must enable others
// again. Inactive elements are skipped; ActivateUniqueUIElement makes them interactable when they
// return.
void UIManager::SetElementsNonInteractable(UIElement* newElement, int end)
{
    newElement->m_hasDisabledOthers = true;
    for (UIElement* e : ManagedElements())
    {
        if (e == newElement || e->transform()->GetSiblingIndex() >= end)
        {
            continue;
        }
        if (e->gameObject()->activeSelf())
        {
            e->SetInteractable(false);
        }
    }
}

// ---- closing -------------------------------------------------------------------------------

void UIManager::RemoveInternal(UIElement* element, FinalAction finalAction)
{
    // StartClose may deactivate or destroy the element, so its index and flags are read
    // beforehand, and the reference tells whether it still exists afterwards.
    Engine::Ref<UIElement> ref(element);
    const int index = element->transform()->GetSiblingIndex();
    const bool wasDisablingOthers = element->HasDisabledOthers();
    // An element already closed (deactivated, or closing) was counted down then; removing it
    // afterwards must not count it down again.
    const bool wasShowing = element->gameObject()->activeSelf() && !element->IsClosing();
    element->SetInteractable(false);
    element->StartClose(finalAction);
    if (UIElement* e = ref.Get(); e && wasShowing)
    {
        OnElementStateChanged(e, false);
    }
    if (!wasDisablingOthers)
    {
        return;
    }
    // A modal element still open above this one keeps everything below it disabled.
    const std::vector<UIElement*> elements = ManagedElements();
    for (UIElement* e : elements)
    {
        if (e != element && e->transform()->GetSiblingIndex() > index && e->HasDisabledOthers() &&
            e->gameObject()->activeSelf() && !e->Removed() && !e->IsClosing())
        {
            return;
        }
    }
    // Walks from the top down and enables elements up to and including the next modal one. With A,
    // modal B, C and modal D from bottom to top, closing D enables C, then B, and stops; A stays
    // disabled because B still covers it.
    for (auto it = elements.rbegin(); it != elements.rend(); ++it)
    {
        UIElement* e = *it;
        if (e == element || e->transform()->GetSiblingIndex() >= index)
        {
            continue;
        }
        if (!e->gameObject()->activeSelf() || e->Removed() || e->IsClosing())
        {
            continue;
        }
        e->SetInteractable(true);
        if (e->HasDisabledOthers())
        {
            break; // what lies below it is still its to keep disabled
        }
    }
}

// Keeps the object and its registry entry for the next ActivateUniqueUIElement. Calls on an
// inactive or closing element do nothing, so repeated closing does not restart the close.
void UIManager::DeactivateUIElement(UIElement* element)
{
    if (!element || !element->gameObject()->activeSelf() || element->IsClosing())
    {
        return;
    }
    RemoveInternal(element, FinalAction::DisableSelf);
}

// Copies of one template share a name, so the entry is erased only if it refers to this element or
// to nothing. Removing a second copy leaves the first one's entry in place.
void UIManager::Unregister(const std::string& name, const UIElement* element)
{
    auto it = m_elementMap.find(name);
    if (it != m_elementMap.end() && (it->second.Get() == element || !it->second))
    {
        m_elementMap.erase(it);
    }
}

void UIManager::RemoveUIElement(UIElement* element)
{
    if (!element || element->Removed())
    {
        return;
    }
    // The object's name serves as the registry key, so an element renamed after creation would not
    // be found here.
    Unregister(element->gameObject()->name(), element);
    // Set before the close starts, so that lookups and further removal calls treat the element as
    // gone while its closing animation plays.
    element->m_removed = true;
    RemoveInternal(element, FinalAction::DestroySelf);
}

// Unique elements are kept inactive for reuse; others are destroyed.
void UIManager::CloseUIElement(UIElement* element)
{
    if (!element)
    {
        return;
    }
    if (element->IsUnique())
    {
        DeactivateUIElement(element);
    }
    else
    {
        RemoveUIElement(element);
    }
}

// Searches the registry, not the sibling list, so it includes deactivated elements and at most one
// element per name.
std::vector<UIElement*> UIManager::GetAllUIElements(int layer,
                                                    std::span<UIElement* const> ignoreElements) const
{
    std::vector<UIElement*> out;
    for (const auto& [name, ref] : m_elementMap)
    {
        UIElement* element = ref.Get();
        if (!element || element->Layer() != layer)
        {
            continue;
        }
        if (std::find(ignoreElements.begin(), ignoreElements.end(), element) != ignoreElements.end())
        {
            continue;
        }
        out.push_back(element);
    }
    return out;
}

void UIManager::CloseAllUIElements(int layer, std::span<UIElement* const> ignoreElements)
{
    // Each close may erase from the registry: collect first, then close.
    std::vector<Engine::Ref<UIElement>> toClose;
    for (UIElement* e : GetAllUIElements(layer, ignoreElements))
    {
        toClose.emplace_back(e);
    }
    // Closing one element may destroy another in the list. Its reference is then empty, and
    // CloseUIElement ignores null.
    for (const auto& ref : toClose)
    {
        CloseUIElement(ref.Get());
    }
}

// ---- pop-up count and black background -------------------------------------------------------

void UIManager::OnElementStateChanged(UIElement* element, bool isOpening)
{
    // The banner sits on the privacy layer, which may fall inside the counted range, so it is
    // excluded by name.
    if (m_privacyPolicyBannerTemplate &&
        element->gameObject()->name() == m_privacyPolicyBannerTemplate->Name())
    {
        return;
    }
    // With the values in UILayer, layers 4 to 7 count as pop-ups.
    if (element->Layer() < m_popupWindowLayer || element->Layer() >= m_debugUILayer)
    {
        return;
    }
    if (isOpening)
    {
        const int before = m_popupWindowCount++;
        // Only the step from 0 to 1 brings up the background, and only the step from 1 to 0 takes
        // it away. A message box over a window goes 1 to 2 and back without touching it.
        if (before == 0 && m_blackBackgroundTemplate)
        {
            // This call comes back into OnElementStateChanged for the background itself. Its layer
            // must lie outside the counted range, as -3 does in UILayer, or it would count itself
            // as a pop-up.
            m_blackBackground = dynamic_cast<UIEmptyElement*>(ActivateUniqueUIElement(
                *m_blackBackgroundTemplate.Get(), UILifeTime::Permanent, false, m_blackBackgroundLayer));
        }
        return;
    }
    const int before = m_popupWindowCount--;
    if (before == 1 && m_blackBackgroundTemplate)
    {
        DeactivateUIElement(m_blackBackground.Get());
        // The deactivated background stays in the registry, so the next pop-up finds it again by
        // name.
        m_blackBackground.Reset();
    }
    // Left at -1, the count would reach 0 on the next opening, and that pop-up would get no
    // background.
    if (m_popupWindowCount < 0)
    {
        Engine::Log::Error("popup window count < 0");
        m_popupWindowCount = 0;
    }
}

// ---- message boxes ---------------------------------------------------------------------------

UIMessageBox* UIManager::OpenMessageBox(const std::string& title, const std::string& message,
                                        int responseMask, MessageBoxResponse backButtonResponse,
                                        OnMessageBoxCallback callback, std::any userData, bool isError)
{
    if (!m_messageBoxTemplate)
    {
        Engine::Log::Error("UIManager.OpenMessageBox: no message box template set ('{0}')", title);
        return nullptr;
    }
    // The box is modal and not unique, so several can be open at once. Its creation and enable
    // steps have already run when the title, message and buttons are set below, so those steps
    // cannot depend on them.
    UIMessageBox* box = dynamic_cast<UIMessageBox*>(
        AddUIElement(*m_messageBoxTemplate.Get(), UILifeTime::Permanent, true, m_messageBoxLayer));
    if (!box)
    {
        Engine::Log::Error("UIManager.OpenMessageBox: template '{0}' has no UIMessageBox on its root",
                           m_messageBoxTemplate->Name());
        return nullptr;
    }
    box->SetTitle(title);
    box->SetMessage(message);
    box->SetButtonTypeMask(responseMask);
    box->OnClickedCallback = std::move(callback);
    box->UserData = std::move(userData);
    box->BackButtonResponse = backButtonResponse;
    box->IsError = isError;
    EventManager::Queue<MessageBoxEvent>(true, isError, responseMask);
    ++m_numOpenMessageBoxes;
    return box;
}

void UIManager::CloseMessageBox(UIMessageBox* messageBox)
{
    // A box already removed was counted down and announced when it was closed.
    if (!messageBox || messageBox->Removed())
    {
        return;
    }
    // Balances the count from OpenMessageBox. RemoveUIElement neither lowers it nor queues the
    // event, so message boxes need to be closed through this method.
    --m_numOpenMessageBoxes;
    // Read before the removal, which may destroy the box; the closing event still needs both
    // values.
    const bool isError = messageBox->IsError;
    const int mask = messageBox->ResponseMask();
    RemoveUIElement(messageBox);
    EventManager::Queue<MessageBoxEvent>(false, isError, mask);
}

// ---- privacy flow ----------------------------------------------------------------------------

UIElement* UIManager::ShowPrivacyPolicy(bool forceShow)
{
    if (!m_privacyPolicyTemplate)
    {
        Engine::Log::Warning("No privacy policy prefab assigned!");
        return nullptr;
    }
    // Being unique, the window is reopened, not duplicated, when this is called again. forceShow
    // has no effect on that; it is just handed to OnPrivacyPolicyShown.
    UIElement* window = ActivateUniqueUIElement(*m_privacyPolicyTemplate.Get(), UILifeTime::Permanent, false,
                                                m_privacyPolicyLayer);
    m_privacyPolicy = window;
    if (window)
    {
        OnPrivacyPolicyShown(window, forceShow);
    }
    return window;
}

bool UIManager::IsPrivacyPolicyWindowActive() const
{
    const UIElement* window = m_privacyPolicy.Get();
    return window && window->isActiveAndEnabled();
}

void UIManager::OnPrivacyPolicyShown(UIElement*, bool) {}
void UIManager::OnPrivacyPolicyBannerAdded(UIElement*) {}
// Returning false here means Init logs an error if the privacy window is shown without a banner
// template.
bool UIManager::IsSingleStatePrivacyWindow(UIElement*) const
{
    return false;
}

// ---- scene change ----------------------------------------------------------------------------

void UIManager::OnActiveSceneChanged()
{
    // Walks the sibling list, not the registry, so that further copies sharing a name are swept
    // too. Elements already removed are skipped because their closing was counted when it began.
    for (UIElement* element : ManagedElements())
    {
        if (element->LifeTime() != UILifeTime::CurrentScene || element->Removed())
        {
            continue;
        }
        // A pop-up that goes with the scene no longer holds the black background up.
        const bool counted = element->gameObject()->activeSelf() && !element->IsClosing();
        // Unregistering first lets the new scene create a fresh element under the same name.
        Unregister(element->gameObject()->name(), element);
        element->m_removed = true;
        if (counted)
        {
            OnElementStateChanged(element, false);
        }
        Engine::Object::Destroy(element->gameObject());
    }
}

} // namespace Helpers
