/*
 * Builds the property request addressed to the camera's extension-unit node and opens the control
 * interface it travels through. Both return at once and send nothing once the worker is abandoned.
 */
#include "link/xu_request.h"

#include "platform/rt/abandon.h"

HRESULT SendXuRequest(IKsControl* control, ULONG selector, ULONG flags, ULONG nodeId, void* data,
                      ULONG length) {
    // Callers that compare with S_OK treat E_ABORT as a plain failure.
    if (rt::IsAbandoned()) return E_ABORT;
    KSP_NODE node{};
    node.Property.Set = PROPSETID_CAMERA_XU;
    node.Property.Id = selector;
    node.Property.Flags = flags;
    node.NodeId = nodeId;
    node.Reserved = 0;
    ULONG returned = 0;
    // A reply is always taken as the whole buffer; the returned count is not consulted.
    return control->KsProperty(&node.Property, sizeof node, data, length, &returned);
}

ComPtr<IKsControl> OpenXuControl(IBaseFilter* filter) {
    ComPtr<IKsControl> control;
    if (!filter || rt::IsAbandoned()) return control;
    // The pointer is reset so a failed query always reads as empty.
    if (FAILED(filter->QueryInterface(IID_IKsControl, control.ReleaseAndGetVoidAddressOf())))
        control.Reset();
    return control;
}
