// icon_svg.cpp: the 27 icon documents of the user interface, as SVG text in id order. Most are drawn on a
// 960-unit grid with y from -960 to 0; the water drop (11) uses a 1024-unit grid with y from 0 to 1024 and
// the push pin (15) a 24-unit grid without a viewBox. Only the paths count: the icon is fitted by their
// bounds and filled in the caller's colour.
#include "render/icon/icon_set.h"

namespace velmora {

namespace {

constexpr std::string_view kDocs[kIconCount] = {
    // 0 move: four arrows pointing outwards from a small centre square.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path d="M480 -880l100 120h-70v180h-60v-180h-70zM480 -80l-100 -120h70v-180h60v180h70zM80 -480l120 -100v70h180v60h-180v70zM880 -480l-120 100v-70h-180v-60h180v-70zM440 -520h80v80h-80z"/></svg>)svg",
    // 1 rectangle: four corner brackets of a frame.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path d="M120 -840H360V-780H180V-600H120ZM840 -840V-600H780V-780H600V-840ZM840 -120H600V-180H780V-360H840ZM120 -120V-360H180V-180H360V-120Z"/></svg>)svg",
    // 2 arrow: a straight arrow pointing up and right.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path d="M800 -800V-480L680 -600L240 -160L160 -240L600 -680L480 -800Z"/></svg>)svg",
    // 3 text: a large and a small capital T side by side.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path d="M80 -840H560V-760H360V-120H280V-760H80ZM600 -560H880V-500H770V-120H710V-500H600Z"/></svg>)svg",
    // 4 marker: a marker pen above a thick bar.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path d="M560 -840L760 -640L440 -320L240 -520ZM240 -470L390 -320L300 -250L170 -380Z"/><path d="M120 -160H840V-80H120Z"/></svg>)svg",
    // 5 blur: a grid of dots shrinking towards the edges.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path d="M134 -800a26 26 0 1 0 52 0a26 26 0 1 0 -52 0zM294 -800a26 26 0 1 0 52 0a26 26 0 1 0 -52 0zM454 -800a26 26 0 1 0 52 0a26 26 0 1 0 -52 0zM614 -800a26 26 0 1 0 52 0a26 26 0 1 0 -52 0zM774 -800a26 26 0 1 0 52 0a26 26 0 1 0 -52 0zM134 -640a26 26 0 1 0 52 0a26 26 0 1 0 -52 0zM274 -640a46 46 0 1 0 92 0a46 46 0 1 0 -92 0zM434 -640a46 46 0 1 0 92 0a46 46 0 1 0 -92 0zM594 -640a46 46 0 1 0 92 0a46 46 0 1 0 -92 0zM774 -640a26 26 0 1 0 52 0a26 26 0 1 0 -52 0zM134 -480a26 26 0 1 0 52 0a26 26 0 1 0 -52 0zM274 -480a46 46 0 1 0 92 0a46 46 0 1 0 -92 0zM416 -480a64 64 0 1 0 128 0a64 64 0 1 0 -128 0zM594 -480a46 46 0 1 0 92 0a46 46 0 1 0 -92 0zM774 -480a26 26 0 1 0 52 0a26 26 0 1 0 -52 0zM134 -320a26 26 0 1 0 52 0a26 26 0 1 0 -52 0zM274 -320a46 46 0 1 0 92 0a46 46 0 1 0 -92 0zM434 -320a46 46 0 1 0 92 0a46 46 0 1 0 -92 0zM594 -320a46 46 0 1 0 92 0a46 46 0 1 0 -92 0zM774 -320a26 26 0 1 0 52 0a26 26 0 1 0 -52 0zM134 -160a26 26 0 1 0 52 0a26 26 0 1 0 -52 0zM294 -160a26 26 0 1 0 52 0a26 26 0 1 0 -52 0zM454 -160a26 26 0 1 0 52 0a26 26 0 1 0 -52 0zM614 -160a26 26 0 1 0 52 0a26 26 0 1 0 -52 0zM774 -160a26 26 0 1 0 52 0a26 26 0 1 0 -52 0z"/></svg>)svg",
    // 6 spotlight: a torch with three rays.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path fill-rule="evenodd" d="M320 -680H640V-600L570 -460V-80H390V-460L320 -600ZM450 -380H510V-260H450Z"/><path d="M450 -880H510V-740H450ZM250 -880L330 -790L290 -755L210 -845ZM710 -880L750 -845L670 -755L630 -790Z"/></svg>)svg",
    // 7 number: a digit 1 inside a ring.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path fill-rule="evenodd" d="M100 -480a380 380 0 1 0 760 0a380 380 0 1 0 -760 0zM170 -480a310 310 0 1 0 620 0a310 310 0 1 0 -620 0z"/><path d="M530 -700V-260H450V-610L380 -570V-645L460 -700Z"/></svg>)svg",
    // 8 line: a thin diagonal bar from bottom-left to top-right.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path d="M160 -200L760 -800L800 -760L200 -160Z"/></svg>)svg",
    // 9 ellipse: a ring of two concentric circles.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path fill-rule="evenodd" d="M120 -480a360 360 0 1 0 720 0a360 360 0 1 0 -720 0zM180 -480a300 300 0 1 0 600 0a300 300 0 1 0 -600 0z"/></svg>)svg",
    // 10 freehand: a brush.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path d="M885 -835L835 -885L515 -565L565 -515ZM582 -498L498 -582L418 -502L502 -418ZM418 -502Q300 -390 160 -160Q390 -300 502 -418Z"/></svg>)svg",
    // 11 watermark: a water drop with a shine inside.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1024 1024"><path fill-rule="evenodd" d="M512 96C560 220 800 420 800 640A288 288 0 0 1 224 640C224 420 464 220 512 96ZM512 200C480 300 288 460 288 640A224 224 0 0 0 736 640C736 460 544 300 512 200Z"/><path d="M352 640A160 160 0 0 0 512 800V740A100 100 0 0 1 412 640Z"/></svg>)svg",
    // 12 fill switch: a paint bucket with a drop beside it, above a thick bar.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path fill-rule="evenodd" d="M400 -800L640 -560L400 -320L160 -560ZM400 -720L560 -560L400 -400L240 -560Z"/><path d="M240 -560H560L400 -400Z"/><path d="M760 -580Q680 -460 680 -400A80 80 0 0 0 840 -400Q840 -460 760 -580Z"/><path d="M120 -200H840V-100H120Z"/></svg>)svg",
    // 13 undo: an arrow curving back to the left.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path d="M360 -760L160 -560L360 -360V-500H560A160 160 0 0 1 560 -180H400V-100H560A240 240 0 0 0 560 -580H360Z"/></svg>)svg",
    // 14 redo: an arrow curving on to the right.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path d="M600 -760l200 200l-200 200v-140h-200a160 160 0 0 0 0 320h160v80h-160a240 240 0 0 1 0 -480h200z"/></svg>)svg",
    // 15 pin: a push pin (24-unit grid, no viewBox; the first path is an invisible frame).
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24"><path d="M0 0h24v24H0z" fill="none"/><path d="M8 2h8v2h-1v6l3 3v2h-5v6l-1 2-1-2v-6H6v-2l3-3V4H8z"/></svg>)svg",
    // 16 long screenshot: two chevrons pointing up and down, apart.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path d="M480 -880L720 -640L660 -580L480 -760L300 -580L240 -640ZM480 -80L240 -320L300 -380L480 -200L660 -380L720 -320Z"/></svg>)svg",
    // 17 copy: two overlapping rounded sheets.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path d="M200 -880H600A40 40 0 0 1 640 -840V-800H580V-820H220V-360H260V-300H200A40 40 0 0 1 160 -340V-840A40 40 0 0 1 200 -880Z"/><path fill-rule="evenodd" d="M360 -760H760A40 40 0 0 1 800 -720V-200A40 40 0 0 1 760 -160H360A40 40 0 0 1 320 -200V-720A40 40 0 0 1 360 -760ZM380 -700V-220H740V-700Z"/></svg>)svg",
    // 18 save as: a floppy disk.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path fill-rule="evenodd" d="M160 -800H640L800 -640V-160H160ZM260 -740H580V-600H260ZM260 -440H700V-220H260Z"/><path d="M480 -720H540V-620H480Z"/></svg>)svg",
    // 19 quick save: an arrow pointing down into a tray.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path d="M440 -880H520V-520L640 -640L696 -584L480 -368L264 -584L320 -640L440 -520Z"/><path d="M120 -400H200V-200H760V-400H840V-120H120Z"/></svg>)svg",
    // 20 bold: a bold letter B.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path fill-rule="evenodd" d="M240 -800H520C640 -800 720 -730 720 -630S680 -520 650 -500C710 -475 750 -420 750 -340C750 -230 660 -160 540 -160H240ZM360 -690V-540H500C550 -540 590 -570 590 -615S550 -690 500 -690ZM360 -440V-270H520C580 -270 620 -305 620 -355S580 -440 520 -440Z"/></svg>)svg",
    // 21 italic: a slanted letter I.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path d="M400 -800H720V-700H610L470 -260H580V-160H240V-260H350L490 -700H400Z"/></svg>)svg",
    // 22 minus: a horizontal bar.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path d="M200 -520H760V-440H200Z"/></svg>)svg",
    // 23 plus: a plus sign.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path d="M440 -760H520V-520H760V-440H520V-200H440V-440H200V-520H440Z"/></svg>)svg",
    // 24 check: a check mark.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path d="M382 -240L154 -468L211 -525L382 -354L749 -721L806 -664Z"/></svg>)svg",
    // 25 close: a diagonal cross.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path d="M256 -200L200 -256L424 -480L200 -704L256 -760L480 -536L704 -760L760 -704L536 -480L760 -256L704 -200L480 -424Z"/></svg>)svg",
    // 26 delete: a waste bin.
    R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 -960 960 960"><path d="M360 -840H600V-800H800V-720H160V-800H360Z"/><path fill-rule="evenodd" d="M240 -680H720L680 -120H280ZM360 -600H420V-220H360ZM540 -600H600V-220H540Z"/></svg>)svg",
};

}  // namespace

std::string_view icon_svg_text(IconId id) {
    const auto i = static_cast<std::size_t>(id);
    return i < kIconCount ? kDocs[i] : std::string_view{};
}

}  // namespace velmora
