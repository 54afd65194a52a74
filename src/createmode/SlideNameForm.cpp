#include "createmode/SlideNameForm.h"

#include <string>

namespace reelpack {

namespace {

constexpr std::size_t baseWidth = 8;
constexpr std::size_t formWidth = 12;

}  // namespace

SlideName SlideNameForm(std::string_view name)
{
    // A DOS search only ever finds names of at most 8 + 3 characters with a dot before the
    // extension, but the form is built from a copy so that no name, however odd, can reach past
    // the 12 characters or carry stale bytes into the show: a base longer than eight is cut as DOS
    // cuts it, a short or missing extension is filled with blanks.
    const std::size_t dot = name.rfind('.');
    const std::string_view base = name.substr(0, dot == std::string_view::npos ? name.size() : dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot);

    std::string form(base.substr(0, baseWidth));
    form.resize(baseWidth, ' ');
    form += extension.substr(0, formWidth - baseWidth);
    form.resize(formWidth, ' ');
    return SlideName(form);
}

}  // namespace reelpack
