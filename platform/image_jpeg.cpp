// JPEG through libjpeg (libjpeg-turbo), decoding straight to BGRA bytes.
// libjpeg reports fatal errors by calling error_exit, which must not return:
// ours jumps back to the setjmp point. Nothing with a destructor lives in the
// frames that the jump crosses; the output vector belongs to the caller.
#include "platform/image_formats.h"

#include <csetjmp>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

namespace platform::image_detail
{

namespace
{

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char text[JMSG_LENGTH_MAX];
    bool broken;
};

void OnError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    err->base.format_message(cinfo, err->text);
    std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr cinfo, int level)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    // A file that ends early, or whose data is corrupt, decodes as grey
    // padding or garbage with only a warning; we refuse it instead.
    if (level < 0) {
        err->broken = true;
        err->base.format_message(cinfo, err->text);
    }
}

// Plain C-style body so that the longjmp crosses no C++ destructors (the
// vector it grows belongs to the caller).
// Returns 0 on success, 1 on a libjpeg error, 2 on broken data, 3 on a size
// refused by CheckSize (status in *sizeStatus).
int Decode(const DecodeRequest& r, ErrorManager& err, ImageStatus* sizeStatus)
{
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = OnError;
    err.base.emit_message = OnMessage;
    err.broken = false;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return 1;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, r.data, static_cast<unsigned long>(r.size));
    jpeg_read_header(&cinfo, TRUE);
    if (err.broken) {
        jpeg_destroy_decompress(&cinfo);
        return 2;
    }
    *sizeStatus = CheckSize(r, cinfo.image_width, cinfo.image_height);
    if (*sizeStatus != ImageStatus::Ok || r.infoOnly) {
        jpeg_destroy_decompress(&cinfo);
        return *sizeStatus == ImageStatus::Ok ? 0 : 3;
    }
    cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&cinfo);
    r.out.width = r.info.width;
    r.out.height = r.info.height;
    while (cinfo.output_scanline < cinfo.output_height) {
        // The output grows row by row, so a huge picture whose data stops
        // early costs only the rows it really has.
        const std::size_t rowStart = static_cast<std::size_t>(cinfo.output_scanline) * r.out.width;
        r.out.argb.resize(rowStart + r.out.width);
        JSAMPROW row = reinterpret_cast<JSAMPROW>(r.out.argb.data() + rowStart);
        jpeg_read_scanlines(&cinfo, &row, 1);
        if (err.broken)
            break;
    }
    if (!err.broken)
        jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return err.broken ? 2 : 0;
}

} // namespace

ImageStatus DecodeJpeg(const DecodeRequest& r)
{
    ErrorManager err;
    ImageStatus sizeStatus = ImageStatus::Ok;
    switch (Decode(r, err, &sizeStatus)) {
    case 0:
        return ImageStatus::Ok;
    case 1:
        return Fail(r.message, ImageStatus::InvalidData, "JPEG", err.text);
    case 2:
        return Fail(r.message, ImageStatus::InvalidData, "JPEG", "the file ends early");
    default:
        return sizeStatus;
    }
}

} // namespace platform::image_detail
