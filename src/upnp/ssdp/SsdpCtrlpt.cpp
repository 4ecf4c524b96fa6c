#include "upnp/api/UpnpApi.h"
#include "upnp/ssdp/SsdpDevice.h"

// This stack registers no control point yet, so what a control point would hear (alive and
// byebye NOTIFYs, answers to its searches) has nobody to go to and is dropped.
void ssdp_handle_ctrlpt_msg(HttpMessage *, struct sockaddr_storage *, int, void *)
{
}
