# FFmpeg as shared libraries, with only what our components need: the decoders behind our decoder program, and the
# encoders and muxers for writing sound and video. With x264 and the AMR encoder inside, the libraries are under version
# 3 of the GPL. A word in a list adds a format. The films' encoders and muxers follow the film types: FLV1 with MP3 in
# .flv and .swf, RealVideo 2 with AC-3 in .rm, Theora with Vorbis in .ogv, VP8 or VP9 with Vorbis in .webm, and the
# ASF muxer that takes the system's Windows Media streams for .wmv and .asf.
ffmpeg_decoders=(
    amrnb amrwb qcelp wavpack flac mp1 mp2 mp3 vorbis opus aac alac mpc7 mpc8 shorten ape g729 gsm gsm_ms
    'pcm_*' 'adpcm_*' 8svx_exp 8svx_fib
)
ffmpeg_demuxers=(
    amr amrnb amrwb qcp wv wav w64 au aiff voc flac mp3 ogg mov aac caf mpc mpc8 shorten ape act gsm ircam nistsphere sox sds xa
    pvf iff avr 'pcm_*'
)
ffmpeg_parsers=(amr flac mpegaudio gsm vorbis opus aac h264)
ffmpeg_encoders=(
    pcm_s16le libmp3lame aac gif libx264 mpeg4 huffyuv mpeg1video mpeg2video mp2 h263 dvvideo amv adpcm_ima_amv ac3
    libopencore_amrnb flv rv20 libtheora libvpx_vp8 libvpx_vp9 vorbis
)
ffmpeg_muxers=(
    wav pcm_s16le mp3 mp4 mov matroska mpegts avi gif adts h264 mpeg1system mpeg2dvd mpeg2vob dv amv tgp psp ipod
    asf flv swf rm ogg ogv webm
)
# The muxers' own conversions between H.264's and AAC's stream and container forms.
ffmpeg_bsfs=(h264_mp4toannexb aac_adtstoasc extract_extradata)

build_ffmpeg() {
    local prefix=$1 target_arch=x86_64
    [[ $arch == i686 ]] && target_arch=x86
    # The ASF muxer's build line lacks the file of the ASF identifiers it writes, which only the demuxers bring.
    sed -i '/^OBJS-$(CONFIG_ASF_MUXER) /s/$/ asf_tags.o/' libavformat/Makefile
    grep -q '^OBJS-$(CONFIG_ASF_MUXER) .*asf_tags\.o$' libavformat/Makefile
    local IFS=,
    # x264 and libvpx are found only through their pkg-config files, and nothing of the build machine's own. libvpx
    # threads through the compiler's thread library, which the DLLs then load.
    PKG_CONFIG_LIBDIR="$x264/lib/pkgconfig:$vpx/lib/pkgconfig" ./configure --prefix="$prefix" --enable-cross-compile --cross-prefix="$host-" --cc="$host-gcc-posix" \
        --arch="$target_arch" --target-os=mingw32 --pkg-config=pkg-config \
        --enable-shared --disable-static --disable-programs --disable-doc --disable-debug --disable-autodetect \
        --disable-network --disable-avdevice --disable-avfilter --disable-postproc --enable-w32threads \
        --disable-everything --enable-protocol=file \
        --enable-decoder="${ffmpeg_decoders[*]}" --enable-demuxer="${ffmpeg_demuxers[*]}" \
        --enable-parser="${ffmpeg_parsers[*]}" --enable-encoder="${ffmpeg_encoders[*]}" \
        --enable-muxer="${ffmpeg_muxers[*]}" --enable-bsf="${ffmpeg_bsfs[*]}" --enable-libmp3lame \
        --enable-gpl --enable-version3 --enable-libx264 --enable-libopencore-amrnb --enable-libvpx --enable-libtheora \
        --extra-cflags="-I$lame/include -I$amr/include -I$theora/include -I$ogg/include" \
        --extra-ldflags="-L$lame/lib -L$amr/lib -L$theora/lib -L$ogg/lib -static-libgcc" --extra-libs=-lpthread
    unset IFS
    make -j"$jobs"
    make install
    install -D -m 644 -t "$prefix/share/licences/ffmpeg" LICENSE.md COPYING.GPLv2 COPYING.GPLv3 COPYING.LGPLv2.1 COPYING.LGPLv3
}
